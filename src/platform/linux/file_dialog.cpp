#include "platform/file_dialog.hpp"

#include "i18n/i18n.hpp"

namespace skelvane::platform {
namespace {

// zenity and kdialog answer 1 when the user closes the dialog without a file.
constexpr int CANCELLED_EXIT = 1;

}  // namespace

ProgramCall zenity_call(const std::filesystem::path& program, const OpenFileRequest& request) {
    ProgramCall call{program.string(), {"--file-selection", "--title=" + request.title}};
    // A trailing "/" makes zenity open the folder rather than select it.
    if (request.start_folder) call.arguments.push_back("--filename=" + (*request.start_folder / "").string());
    return call;
}

ProgramCall kdialog_call(const std::filesystem::path& program, const OpenFileRequest& request) {
    ProgramCall call{program.string(), {"--title", request.title, "--getopenfilename"}};
    if (request.start_folder) call.arguments.push_back(request.start_folder->string());
    return call;
}

Result<OpenFileDialog> OpenFileDialog::open(const OpenFileRequest& request,
                                            std::span<const std::filesystem::path> folders) {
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
    auto program = WatchedProgram::start(*call);
    if (!program) return std::unexpected(std::move(program.error()).context(name));
    return OpenFileDialog(std::move(name), std::move(*program));
}

Result<OpenFileDialog> OpenFileDialog::open(const OpenFileRequest& request) {
    const std::vector<std::filesystem::path> folders = path_folders();
    return open(request, folders);
}

OpenFileDialog::OpenFileDialog(std::string program_name, WatchedProgram program)
    : program_name_(std::move(program_name)), program_(std::move(program)) {}

std::optional<FileChoice> OpenFileDialog::poll() {
    auto exit = program_.poll();
    if (!exit) return std::nullopt;
    if (exit->code == CANCELLED_EXIT) return file_choice::Cancelled{};
    if (exit->code != 0) {
        const std::string status = exit->code ? i18n::tr("код выхода {code}", {{"code", std::to_string(*exit->code)}})
                                              : i18n::tr("прерван сигналом");
        return Error(status).context(program_name_);
    }
    std::string path = std::move(exit->output);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return file_choice::Cancelled{};
    return file_choice::Picked{std::filesystem::path(std::move(path))};
}

}  // namespace skelvane::platform
