#pragma once
// Dragging remote entries out of the window, in two stages. First the
// entries leave the window with the button held: copies still current in
// `drag_cache` are ready at once, else a task downloads them into a new
// "drag" staging folder (its DragReady fills the cache). Then the next frame
// of the files tab hands the ready copies to the window's drag while the
// button is still held, or asks the user to drag again.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"
#include "ui/sftp_view/files_window.hpp"

namespace skelvane::ui {

// Stage one: `entries` were dragged out of the window. Nothing while a
// preparation runs, without a client, or when the window cannot drag files
// out. A notice only when no staging folder can be had.
std::optional<session::Notice> drag_out_of_window(FilesViewState& view, std::vector<sftp::FileEntry> entries,
                                                  const FilesTasks& tasks);

// The local copies of `entries` when every one is a file whose cached copy
// still stands for it; in the entries' order.
std::optional<std::vector<std::filesystem::path>> cached_drag_copies(const FilesViewState& view,
                                                                     const std::vector<sftp::FileEntry>& entries);

// DragReady: only the running preparation's answer counts.
std::optional<session::Notice> apply_drag_ready(FilesViewState& view, session::events::DragReady& ready);

// Cached copies of entries that moved (or lie inside a moved folder) are
// forgotten; the files stay on disk.
void forget_moved_copies(FilesViewState& view, const std::vector<std::pair<std::string, std::string>>& moved);

// Stage two, once a frame in the files tab. `window` absent: no native drag.
std::optional<session::Notice> hand_out_drag_copies(FilesViewState& view, const FilesWindow* window);

// While a preparation runs: its spinner and percentage.
void drag_prep_row(const FilesViewState& view);

// The percentage shown for a preparation: done of total (at least 1).
std::uint64_t drag_prep_percent(const sftp::TransferProgress& progress);

}  // namespace skelvane::ui
