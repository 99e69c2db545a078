#pragma once
// Starting local programs: an editor on a file, the desktop's default
// program for it, or a helper whose output we read (a file dialog). Nothing
// runs through a shell; the program and each argument are passed as they are.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace skelvane::platform {

struct ProgramCall {
    // A path, or a name looked up in PATH.
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const ProgramCall&) const = default;
};

// Starts the program with its standard streams on the null device and no
// other descriptor of ours; returns once it runs. A thread of its own waits
// for it to end, so it never lingers as a zombie. Fails with the system's
// reason when the program cannot be started.
Result<int> start_program(const ProgramCall& call);

// Opens the file with the program the desktop associates with its type
// (xdg-open).
Status open_with_default_program(const std::filesystem::path& file);

// A program whose standard output is collected while it runs, watched
// without blocking: the interface polls it once a frame and keeps drawing.
// Its standard input and error are the null device.
class WatchedProgram {
public:
    struct Exit {
        // The exit status; nothing when a signal ended the program.
        std::optional<int> code;
        // At most the limit given at the start; the rest is read and dropped.
        std::string output;
    };

    // `on_exit`, when given, is called once the program has ended, from a
    // thread of its own (the place to wake a loop that polls); never after
    // the object has gone.
    static Result<WatchedProgram> start(const ProgramCall& call, std::size_t output_limit = 64 * 1024,
                                        std::function<void()> on_exit = {});
    WatchedProgram(WatchedProgram&& other) noexcept;
    WatchedProgram& operator=(WatchedProgram&& other) noexcept;
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;
    // A program still running is ended and reaped on a thread of its own.
    ~WatchedProgram();

    // Nothing while it runs; its exit once it has ended (again on later calls).
    std::optional<Exit> poll();

private:
    struct ExitWatch;

    WatchedProgram(pid_t pid, int output_fd, std::size_t output_limit);
    void drain_output();
    void abandon();

    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::size_t output_limit_ = 0;
    std::string output_;
    std::optional<Exit> exit_;
    std::shared_ptr<ExitWatch> watch_;
};

// A list of folders separated by ':'; empty entries, which mean the current
// folder, are kept or dropped.
std::vector<std::filesystem::path> split_path_list(std::string_view list, bool keep_empty);
// The folders of PATH in order, without empty entries.
std::vector<std::filesystem::path> path_folders();
// A regular file after following links, which this user may run.
bool is_program_file(const std::filesystem::path& path);
// The first program file at `relative` under one of the folders, made
// absolute so that it never depends on a later lookup in PATH.
std::optional<std::filesystem::path> find_program(std::span<const std::filesystem::path> folders,
                                                  std::string_view relative);

}  // namespace skelvane::platform
