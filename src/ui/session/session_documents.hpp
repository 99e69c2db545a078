#pragma once
// What a session keeps of the file browser while it is not built: the
// least it is known by, nothing shown.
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

}  // namespace skelvane::ui
