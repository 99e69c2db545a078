#pragma once
// What a session keeps of the file browser and of the editors while those
// subsystems are not built: the least they are known by, nothing shown.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/hosts.hpp"

namespace skelvane::ui {

// The file browser of a session.
struct FilesViewState {
    explicit FilesViewState(const config::HostProfile& profile) : pending_start_dir(profile.remote_dir) {}

    // The folder to open first; taken when SFTP starts.
    std::string pending_start_dir;
    bool opening = false;
    std::optional<std::string> last_error;
    // The session is its window's active tab and shows its files.
    bool visible = false;

    // On a new connection: listing and errors go.
    void reset() {
        opening = false;
        last_error.reset();
    }
};

// A file open in the built-in editor.
struct EditorDoc {
    std::uint64_t id = 0;
    std::string path;
    std::string text;
    std::string saved_text;
    bool unsaved() const { return text != saved_text; }
};

// An image viewer window.
struct ImageViewer {
    std::string path;
};

// A remote file being edited in an external editor.
struct ExternalEdit {
    std::uint64_t id = 0;
    std::string remote_path;
    // Set to end the watcher of the local copy.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The local copy; its folder is deleted when the session closes.
    std::optional<std::filesystem::path> local_path;
};

}  // namespace skelvane::ui
