#pragma once
// Starting uploads and downloads from the files view, and what becomes of a
// row when its task reports. One row and one task per path: the row lives
// in the view on the UI thread, the task shares only its progress record.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "sftp/staging.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// "⬆ " and the path's last component (empty for a path without one, such as
// "/" or one ending in "/"), invalid UTF-8 replaced.
std::string upload_label(const std::filesystem::path& local);
// "⬇ " and the last component of the remote path after trailing "/" are cut.
std::string download_label(std::string_view remote);

// Each local path into `remote_dir`: a row and an upload task each, in the
// order given. Nothing without an SFTP client. The staging guard, when given,
// is held by every task until it has reported.
void upload_files(FilesViewState& view, std::vector<std::filesystem::path> paths, std::string remote_dir,
                  const FilesTasks& tasks, std::shared_ptr<files::StagingGuard> staging_guard = nullptr);

// Each remote path into the local `folder`: a row and a download task each.
// Nothing without an SFTP client.
void download_to(FilesViewState& view, std::vector<std::string> remote_paths, const std::filesystem::path& folder,
                 const FilesTasks& tasks);

// Asks the desktop's folder picker ("Куда сохранить") where the remote
// paths go; they download once it answers (poll_transfer_picker). A notice
// when no picker can start; nothing while another one is open.
std::optional<session::Notice> choose_download_folder(FilesViewState& view, std::vector<std::string> remote_paths);
// Asks for files ("Загрузить файлы") or a folder ("Загрузить папку") to
// upload into the folder shown when the picker answers.
std::optional<session::Notice> choose_upload(FilesViewState& view, bool folder);
// Once a frame: starts the transfers of an answered picker; its failure as a
// notice. A cancel does nothing.
std::optional<session::Notice> poll_transfer_picker(FilesViewState& view, const FilesTasks& tasks);

// The one-line status of a row: bytes moved, in all and the average speed
// while it runs; the message (and the size, when done) once it has ended.
std::string transfer_status_text(const sftp::Transfer& row);

// A row's task ended: the row takes the outcome; an upload lists the current
// folder again. A success is told only when the view is not on screen, a
// failure unless the user cancelled it. A row no longer listed: nothing.
std::optional<session::Notice> apply_transfer_done(FilesViewState& view, session::events::TransferDone& done,
                                                   const FilesTasks& tasks);

}  // namespace skelvane::ui
