/*
 * Runs a drag of remote files as a small state machine kept in the view. Leaving the window either
 * fills `drag_out_ready` from the cache or sets `drag_prep` and starts a download. The answer to
 * that download clears `drag_prep`, feeds `drag_cache` and fills `drag_out_ready`. The per-frame
 * hand-out then empties `drag_out_ready`, whether or not the mouse button is still held.
 */
#include "ui/sftp_view/drag_out.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>

#include <imgui.h>

#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;

std::optional<std::vector<std::filesystem::path>> cached_drag_copies(const FilesViewState& view,
                                                                     const std::vector<sftp::FileEntry>& entries) {
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : entries) {
        // It is all or nothing: one folder, or one file whose time or size no longer matches its
        // copy, sends the whole set to a new download.
        if (entry.is_dir) return std::nullopt;
        auto cached = view.drag_cache.find(entry.path);
        if (cached == view.drag_cache.end() || !files::copy_is_current(cached->second, {entry.mtime, entry.size}))
            return std::nullopt;
        copies.push_back(cached->second.local_path);
    }
    return copies;
}

std::optional<session::Notice> drag_out_of_window(FilesViewState& view, std::vector<sftp::FileEntry> entries,
                                                  const FilesTasks& tasks) {
    if (!view.drag_out_possible || view.drag_prep || entries.empty()) return std::nullopt;
    // The cache is asked before the client is checked, so current copies can be dragged even
    // without a client.
    if (auto copies = cached_drag_copies(view, entries)) {
        view.drag_out_ready = std::move(*copies);
        return std::nullopt;
    }
    if (!view.sftp) return std::nullopt;
    auto staging = sftp::staging_dir("drag");
    if (!staging)
        return session::Notice{tr("Подготовка к перетаскиванию: {e}", {{"e", staging.error().render()}}), true};
    const std::uint64_t id = take_transfer_id(view);
    auto progress = std::make_shared<sftp::TransferProgress>();
    view.drag_prep = DragPrep{progress, id};
    // Remembered so that `drops_to_upload` can recognise these copies when they are dropped back
    // onto the window.
    view.staging_dirs.push_back(*staging);
    asio::co_spawn(tasks.executor,
                   session::drag_copy_task(tasks.sink, view.sftp, *staging, std::move(entries), progress, id),
                   asio::detached);
    return std::nullopt;
}

std::optional<session::Notice> apply_drag_ready(FilesViewState& view, session::events::DragReady& ready) {
    // An answer with another id belongs to a preparation that is no longer the running one, and
    // must not end the current one or start a drag.
    if (!view.drag_prep || view.drag_prep->id != ready.transfer_id) return std::nullopt;
    view.drag_prep.reset();
    if (!ready.result) return session::Notice{tr("Подготовка к перетаскиванию: {e}", {{"e", ready.result.error()}}), true};
    std::vector<std::filesystem::path> paths;
    if (const auto& copies = *ready.result)
        for (const auto& copy : *copies) {
            paths.push_back(copy.local_path);
            // A copy without a stamp is still handed out, but stays out of the cache because
            // nothing could tell later whether it is current.
            if (copy.stamp) view.drag_cache[copy.remote_path] = LocalCopy{copy.local_path, *copy.stamp, copy.local_stamp};
        }
    view.drag_out_ready = std::move(paths);
    return std::nullopt;
}

void forget_moved_copies(FilesViewState& view, const std::vector<std::pair<std::string, std::string>>& moved) {
    // The cache is keyed by remote path, so after a move the old key could match a different file
    // put in the same place.
    std::erase_if(view.drag_cache, [&](const auto& cached) { return remap_moved_path(moved, cached.first).has_value(); });
}

std::optional<session::Notice> hand_out_drag_copies(FilesViewState& view, const FilesWindow* window) {
    if (!view.drag_out_ready) return std::nullopt;
    std::vector<std::filesystem::path> copies = std::move(*view.drag_out_ready);
    // Moving the list out leaves the optional engaged; without the reset the next frame would hand
    // out an empty list.
    view.drag_out_ready.reset();
    if (window && window->start_drag && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (auto started = window->start_drag(std::move(copies)); !started)
            return session::Notice{tr("не удалось начать перетаскивание: {e}", {{"e", started.error().render()}}), true};
        return std::nullopt;
    }
    // The copies stay cached: the next drag of the same files starts at once.
    return session::Notice{tr("Файлы подготовлены — перетащите их ещё раз"), false};
}

std::uint64_t drag_prep_percent(const sftp::TransferProgress& progress) {
    // Whole percent, rounded down: 512 of 2048 gives 25. A total still at 0 is taken as 1, which
    // avoids a division by zero.
    return progress.done.load() * 100 / std::max<std::uint64_t>(progress.total.load(), 1);
}

void drag_prep_row(const FilesViewState& view) {
    if (!view.drag_prep) return;
    spinner(14.0f);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    label(tr("Подготовка к перетаскиванию… {pct}%", {{"pct", std::to_string(drag_prep_percent(*view.drag_prep->progress))}}),
          body_font(), ui_palette().text);
    // Asks for another frame within a tenth of a second, so the percentage moves on without user
    // input.
    request_repaint_after(0.1);
}

}  // namespace skelvane::ui
