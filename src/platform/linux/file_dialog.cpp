/*
 * Lets the user pick files or a folder by running zenity or kdialog and reading the paths it
 * prints. open prefers zenity, builds the arguments for the program it found and starts it; after
 * that, poll is asked until the program has ended. Both argument lists request one path per line
 * for several files, because poll splits the output at line feeds.
 */
#include "platform/file_dialog.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "i18n/i18n.hpp"

namespace skelvane::platform {
namespace {

// zenity and kdialog answer 1 when the user closes the dialog without a file.
constexpr int CANCELLED_EXIT = 1;

}  // namespace

ProgramCall zenity_call(const std::filesystem::path& program, const OpenFileRequest& request) {
    ProgramCall call{program.string(), {"--file-selection", "--title=" + request.title}};
    // zenity puts "|" between several paths unless told otherwise, and poll looks for line feeds.
    if (request.kind == PickKind::Files) call.arguments.insert(call.arguments.end(), {"--multiple", "--separator=\n"});
    if (request.kind == PickKind::Folder) call.arguments.push_back("--directory");
    // A trailing "/" makes zenity open the folder rather than select it.
    if (request.start_folder) call.arguments.push_back("--filename=" + (*request.start_folder / "").string());
    return call;
}

ProgramCall kdialog_call(const std::filesystem::path& program, const OpenFileRequest& request) {
    ProgramCall call{program.string(), {"--title", request.title}};
    if (request.kind == PickKind::Files) call.arguments.insert(call.arguments.end(), {"--multiple", "--separate-output"});
    // kdialog reads the start folder as the value after the mode option, so the folder has to be
    // added right behind it.
    call.arguments.push_back(request.kind == PickKind::Folder ? "--getexistingdirectory" : "--getopenfilename");
    if (request.start_folder) call.arguments.push_back(request.start_folder->string());
    return call;
}

Result<OpenFileDialog> OpenFileDialog::open(const OpenFileRequest& request,
                                            std::span<const std::filesystem::path> folders,
                                            std::function<void()> on_answer) {
    std::optional<ProgramCall> call;
    std::string name;
    if (auto zenity = find_program(folders, "zenity")) {
        call = zenity_call(*zenity, request);
        name = "zenity";
    } else if (auto kdialog = find_program(folders, "kdialog")) {
        call = kdialog_call(*kdialog, request);
        name = "kdialog";
    } else {
        return fail(i18n::tr("Не найдена программа выбора файла (zenity или kdialog)"));
    }
    auto program = WatchedProgram::start(*call, 64 * 1024, std::move(on_answer));
    // The error carries the program's name, so the user can tell which of the two did not start.
    if (!program) return std::unexpected(std::move(program.error()).context(name));
    return OpenFileDialog(std::move(name), std::move(*program));
}

Result<OpenFileDialog> OpenFileDialog::open(const OpenFileRequest& request, std::function<void()> on_answer) {
    const std::vector<std::filesystem::path> folders = path_folders();
    return open(request, folders, std::move(on_answer));
}

OpenFileDialog::OpenFileDialog(std::string program_name, WatchedProgram program)
    : program_name_(std::move(program_name)), program_(std::move(program)) {}

// Nothing while the program still runs; afterwards a choice, a cancellation or an error.
std::optional<FileChoice> OpenFileDialog::poll() {
    auto exit = program_.poll();
    if (!exit) return std::nullopt;
    // `code` is empty when a signal ended the program. An empty optional equals neither 1 nor 0,
    // so that case passes this test and is reported by the next one.
    if (exit->code == CANCELLED_EXIT) return file_choice::Cancelled{};
    if (exit->code != 0) {
        const std::string status = exit->code ? i18n::tr("код выхода {code}", {{"code", std::to_string(*exit->code)}})
                                              : i18n::tr("прерван сигналом");
        return Error(status).context(program_name_);
    }
    file_choice::Picked picked;
    std::string_view rest = exit->output;
    while (!rest.empty()) {
        // Without a further line feed, find gives npos and the minimum takes the rest as the last
        // line. "/a\n/b" and "/a\n/b\n" both give /a and /b.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        std::filesystem::path path(line);
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // existing. One path that names nothing turns the whole answer into an error.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            return Error(std::generic_category().message(ENOENT)).context(path.string()).context(program_name_);
        picked.paths.push_back(std::move(path));
    }
    // Success without a single path is treated as if the user had closed the dialog.
    if (picked.paths.empty()) return file_choice::Cancelled{};
    return picked;
}

}  // namespace skelvane::platform
