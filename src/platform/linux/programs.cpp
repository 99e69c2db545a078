#include "platform/programs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace skelvane::platform {
namespace {

// posix_spawn's file actions, released on every path.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<int> start_program(const ProgramCall& call) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(call.program.c_str()));
    for (const std::string& argument : call.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    FileActions actions;
    int failed = posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (!failed) failed = posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    if (!failed) failed = posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    // Descriptors opened without close-on-exec elsewhere in the program
    // (sockets, SSH channels) must not live on in the editor.
    if (!failed) failed = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (failed) return fail(std::strerror(failed));

    pid_t pid = 0;
    if (int error = posix_spawnp(&pid, call.program.c_str(), actions.get(), nullptr, argv.data(), environ))
        return fail(std::strerror(error));
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<int>(pid);
}

Status open_with_default_program(const std::filesystem::path& file) {
    auto started = start_program(ProgramCall{"xdg-open", {file.string()}});
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

}  // namespace skelvane::platform
