/*
 * Carries files both ways between the remote folder and the system clipboard. A copy takes two
 * steps joined by a transfer id: one adds a running row and starts a download into a staging
 * folder, the other, on the finishing event, puts the local paths on the clipboard and settles the
 * row with that id. A failure to get a staging folder is sent as the same event, so the row is
 * settled in one place. A paste is a single step that tidies the clipboard's paths and passes them
 * to the uploader.
 */
#include "ui/sftp_view/clipboard_files.hpp"

#include <SDL_events.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "i18n/i18n.hpp"
#include "platform/file_clipboard.hpp"
#include "session/sftp_tasks.hpp"
#include "ui/sftp_view/transfers.hpp"

namespace skelvane::ui {

using i18n::tr;

void copy_to_clipboard(FilesViewState& view, std::vector<sftp::FileEntry> entries, const FilesTasks& tasks) {
    if (!view.sftp || entries.empty()) return;
    const std::uint64_t id = take_transfer_id(view);
    auto progress = std::make_shared<sftp::TransferProgress>();
    // The row goes in before the staging folder is requested, so that a failure there has a row to
    // mark.
    view.transfers.push_back(sftp::Transfer{sftp::TransferRunningState{},
                                            tr("📋 В буфер: {n}", {{"n", std::to_string(entries.size())}}),
                                            std::chrono::steady_clock::now(), progress, id, false});
    auto staging = sftp::staging_dir("clip");
    if (!staging) {
        tasks.sink.send(session::events::ClipboardReady{std::unexpected(staging.error().render()), id});
        return;
    }
    asio::co_spawn(tasks.executor,
                   session::clipboard_copy_task(tasks.sink, view.sftp, std::move(*staging), std::move(entries),
                                                view.drag_cache, std::move(progress), id),
                   asio::detached);
}

session::Notice apply_clipboard_ready(FilesViewState& view, session::events::ClipboardReady& event) {
    // Starts as an error because a default-constructed value would read as a success with 0 files.
    session::TextResult<std::size_t> outcome = std::unexpected(std::string());
    if (event.result) {
        const std::vector<std::filesystem::path> paths(event.result->begin(), event.result->end());
        if (auto put = platform::put_files_on_clipboard(paths))
            outcome = paths.size();
        else
            outcome = std::unexpected(tr("буфер обмена: {e}", {{"e", put.error().render()}}));
    } else {
        outcome = std::unexpected(std::move(event.result.error()));
    }
    // The row may be gone by now; then nothing matches and the notice is still returned.
    for (auto& row : view.transfers) {
        if (row.id != event.transfer_id) continue;
        if (outcome)
            row.state = sftp::TransferDoneState{std::to_string(*outcome)};
        else
            row.state = sftp::TransferFailedState{outcome.error()};
        break;
    }
    if (!outcome) return {tr("Копирование: {e}", {{"e", outcome.error()}}), true};
    return {tr("Скопировано в буфер: {n} — вставьте в Finder или Проводник", {{"n", std::to_string(*outcome)}}), false};
}

std::vector<std::filesystem::path> clipboard_file_list() {
    auto files = platform::clipboard_files({.while_waiting = [] { SDL_PumpEvents(); }});
    if (!files) return {};
    return std::move(*files);
}

std::string paste_from_clipboard(FilesViewState& view, const FilesTasks& tasks) {
    std::vector<std::filesystem::path> paths;
    for (auto& path : clipboard_file_list()) {
        // A folder named with a trailing '/' keeps its name; the root has none to upload under.
        path = path.lexically_normal();
        if (!path.has_filename()) path = path.parent_path();
        if (path.has_filename()) paths.push_back(std::move(path));
    }
    if (paths.empty()) return tr("В буфере обмена нет файлов");
    // Counted here because the next call moves the list away.
    const std::size_t n = paths.size();
    upload_files(view, std::move(paths), view.current_dir, tasks);
    return tr("Загрузка из буфера: {n}", {{"n", std::to_string(n)}});
}

}  // namespace skelvane::ui
