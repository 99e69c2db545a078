#pragma once
// The "Файлы" tab of a session: what it shows in each state of the
// connection and of SFTP, its toolbar, file area and status line.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/settings.hpp"
#include "session/notice.hpp"
#include "ui/sftp_view/files_view_state.hpp"
#include "ui/sftp_view/files_window.hpp"

namespace skelvane::ui {

struct FilesTab {
    bool connected = false;
    std::shared_ptr<ssh::SshSession> ssh;
    std::uint64_t session_id = 0;
    // Starts a thumbnail's load; empty without SFTP.
    ThumbnailLoader thumbnails;
    // The native window drawing the tab, when there is one.
    const FilesWindow* window = nullptr;
};

struct FilesViewOutput {
    std::optional<session::Notice> notice;
    // Bytes for the session's shell, after which the terminal is shown.
    std::optional<std::string> terminal_input;
    std::optional<OpenFile> open_file;
};

// Fills the space left in the current window. `settings` is this frame's
// copy; the view may change its file browser fields.
FilesViewOutput show_files_view(FilesViewState& view, const FilesTasks& tasks, const FilesTab& tab,
                                config::Settings& settings);

// "Объектов: 10" or "Показано: 8, скрыто: 2", and " · выбрано: 3", for
// `shown` visible entries of the listing.
std::string files_status_text(const FilesViewState& view, std::size_t shown);

}  // namespace skelvane::ui
