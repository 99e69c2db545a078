#pragma once
// The two modal dialogs a files view can hold: one small form that changes
// the remote tree, and the properties of entries with their running probe.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/channels.hpp"
#include "session/session_event.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/props.hpp"

namespace skelvane::ui {

namespace files_dialog {

struct NewFolder {
    std::string name;
};
struct NewFile {
    std::string name;
};
struct Rename {
    std::string path;
    std::string name;
};
struct Delete {
    std::vector<std::string> paths;
};
// The form edits the nine permission bits of `mode`; each path keeps its
// own set-user-id, set-group-id and sticky bits (`special`, one per path).
struct Chmod {
    std::vector<std::string> paths;
    std::uint32_t mode = 0644;
    std::vector<std::uint32_t> special;
};

}  // namespace files_dialog

using FilesDialog = std::variant<files_dialog::NewFolder, files_dialog::NewFile, files_dialog::Rename,
                                 files_dialog::Delete, files_dialog::Chmod>;

// The properties dialog: the entries it shows and, for one entry, what its
// probe has reported so far. Dropping the state drops `cancel`, which stops
// the probe's command on the server.
struct PropsState {
    runtime::OneShotSender<bool> cancel;
    std::optional<session::TextResult<std::shared_ptr<files::PropsInfo>>> info;
    std::optional<session::TextResult<std::shared_ptr<files::PropsDetails>>> report;
    std::vector<sftp::FileEntry> entries;  // never empty
    // The probe's number: events with another one are dropped.
    std::uint64_t id = 0;
};

}  // namespace skelvane::ui
