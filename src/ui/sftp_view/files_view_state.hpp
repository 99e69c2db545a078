#pragma once
// What a session's file browser knows between frames, and the operations on
// it that start SFTP work. Lives on the UI thread only: tasks get copies of
// what they need (client handle, folder, sink) and answer with events that
// apply_sftp_event() brings back here.
#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "config/hosts.hpp"
#include "session/event_sink.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/staging.hpp"
#include "sftp/transfer.hpp"
#include "ui/images/thumbnails.hpp"
#include "ui/sftp_view/files_dialogs.hpp"
#include "ui/sftp_view/visible_list.hpp"

namespace skelvane::ssh {
class SshSession;
}
namespace skelvane::sftp {
class SftpClient;
}
namespace skelvane::platform {
class OpenFileDialog;
}

namespace skelvane::ui {

// A file the files view asks its session to open, and with what.
struct OpenFile {
    enum class With : std::uint8_t { Editor, ImageViewer, ExternalEditor };
    std::string path;
    With with = With::Editor;
};

// A rubber band in progress: where the press began, and the selection it adds
// to (empty unless a modifier was held when it began).
struct Marquee {
    ImVec2 origin;
    std::set<std::string> base;
    // How far the entries were scrolled then: the band's first corner stays
    // on the entry it began on while the entries scroll.
    float scroll_y = 0.0f;
};

// Entries being dragged inside the view, and the folder under the pointer
// that would take them.
struct InternalDrag {
    std::vector<sftp::FileEntry> entries;
    std::optional<std::string> drop_target;
};

// The running preparation of local copies for dragging files out of the
// window; its id comes from the transfers' counter.
struct DragPrep {
    std::shared_ptr<sftp::TransferProgress> progress;
    std::uint64_t id = 0;
};

// A local copy of a remote file made earlier, with the stamps it was made at.
using LocalCopy = files::CopyCacheEntry;

// A desktop picker the view waits for, and what its answer is for: files or
// a folder to upload into the folder current when it answers, or the folder
// that takes `remote_paths`.
struct TransferPicker {
    enum class For : std::uint8_t { Upload, Download };
    For purpose = For::Upload;
    std::vector<std::string> remote_paths;
    std::shared_ptr<platform::OpenFileDialog> dialog;
};

// Where the browser's tasks run and report, the session's connection (none
// while it has none) and the system clipboard's text (unset: dropped).
struct FilesTasks {
    session::EventSink sink;
    asio::any_io_executor executor;
    std::shared_ptr<ssh::SshSession> ssh = nullptr;
    std::function<void(std::string_view)> set_clipboard = nullptr;
};

struct FilesViewState {
    explicit FilesViewState(const config::HostProfile& profile);

    std::shared_ptr<sftp::SftpClient> sftp;
    bool sftp_opening = false;
    std::optional<std::string> sftp_error;
    // Asked for by the first open only; empty afterwards (home folder).
    std::string start_dir;
    std::string current_dir;
    // The path editor's text: the folder most recently asked for.
    std::string path_input;
    // As the listing task delivered them; the views sort a filtered copy.
    std::vector<sftp::FileEntry> entries;
    // Counts the listings put into `entries`.
    std::uint64_t listing_generation = 0;
    // The filtered and sorted copy (visible_entries).
    VisibleList visible;
    bool loading = false;
    // The current folder changed while a listing of it ran: list it once
    // more when that listing has come.
    bool relist_after_listing = false;
    bool listed_once = false;
    std::optional<std::chrono::steady_clock::time_point> first_listing_since;
    std::string filter;
    // Full remote paths, in byte order.
    std::set<std::string> selection;
    // Index into the visible entries where a Shift range starts.
    std::optional<std::size_t> selection_anchor;
    std::optional<Marquee> marquee;
    std::vector<sftp::Transfer> transfers;
    std::uint64_t next_transfer_id = 1;
    // While present the view takes no input.
    std::optional<TransferPicker> picker;
    std::optional<InternalDrag> dragging;
    // Escape ended a drag: no new one starts until the button is released.
    bool drag_suppressed = false;
    // The window drawing the view can hand files to other programs (or, in
    // headless frames, there is no window to ask).
    bool drag_out_possible = true;
    std::optional<DragPrep> drag_prep;
    // Local copies waiting to be handed to the window's drag.
    std::optional<std::vector<std::filesystem::path>> drag_out_ready;
    // By remote path: copies made for dragging out, reused while unchanged.
    std::unordered_map<std::string, LocalCopy> drag_cache;
    // The folders of this view's drag preparations: files dropped back onto
    // the window from there are not uploaded.
    std::vector<std::filesystem::path> staging_dirs;
    // The entry whose context menu is open.
    std::optional<sftp::FileEntry> menu_entry;
    // The path bar's folder buttons of the last frame, as drop targets.
    std::vector<std::pair<std::string, ImRect>> breadcrumb_drop_zones;
    bool path_editing = false;
    bool path_focus_request = false;
    // Thumbnails of the image entries, for the tiles.
    ThumbnailCache thumbnails;
    // The files view of this session is on screen in its window.
    bool files_view_visible = false;
    // At most one form (new folder or file, rename, delete, permissions).
    std::optional<FilesDialog> dialog;
    std::optional<PropsState> props_dialog;

    // A new connection of the same session: the old client and everything
    // in flight belong to the old connection, whose events never arrive. An
    // open form is dropped.
    void reset();
};

// Opens SFTP over `ssh` unless it is absent, open or opening: the first open
// asks for `start_dir`, every later one for the home folder.
void start_sftp(FilesViewState& view, std::shared_ptr<ssh::SshSession> ssh, const FilesTasks& tasks);

// Lists `path`; nothing at all without a client.
void refresh_listing(FilesViewState& view, std::string path, const FilesTasks& tasks);
void refresh_current_dir(FilesViewState& view, const FilesTasks& tasks);
// The same after a change made here (an upload ended), but at most one
// listing of the folder at a time: while one runs, one more follows it.
void relist_current_dir(FilesViewState& view, const FilesTasks& tasks);
// The server's home folder; nothing without a client.
void go_home(FilesViewState& view, const FilesTasks& tasks);

// The next id of a transfer row, drag preparation or properties probe: the
// counter is raised first, so the first id of a view is 2.
std::uint64_t take_transfer_id(FilesViewState& view);

// Running rows end as failed "Отменено", their tasks told to stop.
void cancel_running_transfers(FilesViewState& view);
bool has_running_transfers(const FilesViewState& view);

// The entries shown: hidden names only when asked for, and only names that
// contain the filter text, both lower-cased in full. In listing order.
std::vector<const sftp::FileEntry*> filter_entries(const FilesViewState& view, bool show_hidden);
// The entries the list and tiles show: filter_entries in the order of the
// settings' key and direction. Kept until the listing, the order, the filter
// or the hidden-file rule changes; valid until the next call.
const std::vector<sftp::FileEntry>& visible_entries(FilesViewState& view, const config::Settings& settings);
// Copies of the selected entries still listed, in listing order.
std::vector<sftp::FileEntry> selected_entries(const FilesViewState& view);

}  // namespace skelvane::ui
