#pragma once
// The desktop's dialog for choosing files or a folder. It runs as a program
// of its own (zenity, else kdialog), so the interface keeps drawing while it
// is open and asks once a frame whether the user has chosen.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "platform/programs.hpp"

namespace skelvane::platform {

// One file, any number of files, or one folder.
enum class PickKind : std::uint8_t { File, Files, Folder };

struct OpenFileRequest {
    std::string title;
    // The folder the dialog shows first; its own default when absent.
    std::optional<std::filesystem::path> start_folder;
    PickKind kind = PickKind::File;
};

namespace file_choice {
// At least one path, each of which existed when the dialog answered.
struct Picked {
    std::vector<std::filesystem::path> paths;
};
struct Cancelled {};
}  // namespace file_choice
// The end of a dialog: what was chosen, a cancel, or why the dialog failed
// (also when it names a path that does not exist).
using FileChoice = std::variant<file_choice::Picked, file_choice::Cancelled, Error>;

class OpenFileDialog {
public:
    // Looks for the dialog programs in `folders`; fails when there is none or
    // it cannot start.
    // `on_answer`, when given, is called from another thread once the
    // dialog has ended, so that a loop waiting for events polls again.
    static Result<OpenFileDialog> open(const OpenFileRequest& request, std::span<const std::filesystem::path> folders,
                                       std::function<void()> on_answer = {});
    // Same, in the folders of PATH.
    static Result<OpenFileDialog> open(const OpenFileRequest& request, std::function<void()> on_answer = {});

    // Nothing while the dialog is open. Dropping the object closes it.
    std::optional<FileChoice> poll();

private:
    OpenFileDialog(std::string program_name, WatchedProgram program);

    std::string program_name_;
    WatchedProgram program_;
};

// The argument vector of one dialog program for the request: zenity's
// --file-selection, or kdialog's --getopenfilename or --getexistingdirectory;
// several files come one a line.
ProgramCall zenity_call(const std::filesystem::path& program, const OpenFileRequest& request);
ProgramCall kdialog_call(const std::filesystem::path& program, const OpenFileRequest& request);

}  // namespace skelvane::platform
