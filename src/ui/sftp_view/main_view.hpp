#pragma once
// The body of the files tab: which entries show and in which order, the
// list of them, and what the user does with them (selection, opening).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.hpp"
#include "session/notice.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// What an entry's menu asks for (those whose actions exist).
enum class EntryAction : std::uint8_t {
    ViewImage,
    OpenInTerminal,
    Copy,
    OpenFolder,
    Edit,
    OpenExternal,
    Download,
    Rename,
    Permissions,
    Delete,
    CopyPath,
    Properties,
    Compress,
    Extract,
    Sha256,
    FolderSize,
};

// Where every visible entry lies, drawn or not: entry i in row i / columns
// and column i % columns of equal cells (the list is one column of rows).
struct EntryGrid {
    ImVec2 origin;  // top left of entry 0
    ImVec2 cell;    // one entry's size
    ImVec2 pitch;   // from one cell to the next, across and down
    std::size_t columns = 1;
    std::size_t count = 0;

    ImRect rect(std::size_t index) const;
    // The entries whose cell meets `band`, edges included, in index order.
    std::vector<std::size_t> hits(const ImRect& band) const;
};

// What rows and tiles report in one frame.
struct FrameActions {
    // The rows or tiles drawn.
    std::vector<std::pair<std::size_t, ImRect>> item_rects;
    // Every entry's place, for the rubber band.
    std::optional<EntryGrid> grid;
    // How far the list or the tiles are scrolled.
    float scroll_y = 0.0f;
    std::optional<std::string> open_folder;
    std::optional<std::vector<sftp::FileEntry>> drag_start;
    std::optional<std::pair<EntryAction, sftp::FileEntry>> entry_action;
    // The primary or secondary button went down where no entry is.
    bool background_pressed = false;
    bool background_menu = false;
};

// What the user did to one row or tile in this frame.
struct EntryInput {
    bool clicked = false;         // primary click
    bool secondary = false;       // secondary click
    bool double_clicked = false;  // primary double click
    bool drag_started = false;    // a primary drag began on it
};

struct Modifiers {
    bool shift = false;
    bool command = false;  // Ctrl
};

// Inside the scrolling window of the list or tiles, after its entries: a
// press in this window where no entry is, and how far it is scrolled.
void note_background_press(FrameActions& actions);

// Inside the scrolling window of the list or tiles, while entries are dragged
// or a band is drawn: within 24 points of the top (below `top_inset`, where
// a header may stand) or of the bottom, the entries scroll 600 points a
// second towards the pointer.
void edge_auto_scroll(const FilesViewState& view, float top_inset = 0.0f);

// Selection and opening for the entry at `index` of `visible`.
void handle_entry_response(const EntryInput& input, FilesViewState& view, const std::vector<sftp::FileEntry>& visible,
                           std::size_t index, Modifiers modifiers, FrameActions& actions);

// The sort key's title.
std::string sort_key_label(config::SortKey key);
// A click on a column title: its key again turns the direction, another key
// starts ascending.
void apply_sort_click(config::Settings& settings, config::SortKey key);

// Why a drop of `dragged` into `target` is refused: onto itself, into a
// folder inside it, or where every entry already is. Empty when accepted.
bool move_target_refused(const std::vector<sftp::FileEntry>& dragged, std::string_view target);

// The shell line that opens `path` in the terminal, or nothing when the path
// holds a byte the shell would take as a key.
std::optional<std::string> terminal_cd_line(std::string_view path);

struct MainViewOutput {
    std::optional<session::Notice> notice;
    // Bytes for the session's shell, after which the terminal is shown.
    std::optional<std::string> terminal_input;
    std::optional<OpenFile> open_file;
    // Entries whose properties the user asked for.
    std::optional<std::vector<sftp::FileEntry>> properties;
};

// `settings` is this frame's copy; the header, filter bar and zoom change it.
// `thumbnails` starts the loads of the tiles' thumbnails.
MainViewOutput files_main_view(FilesViewState& view, const FilesTasks& tasks, config::Settings& settings,
                               std::uint64_t session_id, const ThumbnailLoader& thumbnails);

}  // namespace skelvane::ui
