#pragma once
// Remote files copied to the system clipboard as local files, and local
// files pasted from it into the current remote folder.
#include <optional>
#include <string>
#include <vector>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// Copies the entries into a new staging folder as a transfer row of its own
// (reusing unchanged drag-out copies of files); the clipboard gets the local
// paths when the copy is ready. Nothing without a client.
void copy_to_clipboard(FilesViewState& view, std::vector<sftp::FileEntry> entries, const FilesTasks& tasks);

// A finished clipboard copy: the paths onto the clipboard, the row done or
// failed, and the notice to show (always one, cancelled copies included).
session::Notice apply_clipboard_ready(FilesViewState& view, session::events::ClipboardReady& event);

// Reads the clipboard's file list on the interface thread, letting the
// toolkit answer for its own text meanwhile.
std::vector<std::filesystem::path> clipboard_file_list();

// The clipboard's files (folders as trees) uploaded into the folder shown,
// a row each, in clipboard order. The notice (never an error): how many, or
// that the clipboard holds none.
std::string paste_from_clipboard(FilesViewState& view, const FilesTasks& tasks);

}  // namespace skelvane::ui
