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

// What rows report in one frame.
struct FrameActions {
    std::vector<std::pair<std::size_t, ImRect>> item_rects;
    std::optional<std::string> open_folder;
    // The primary button went down where no entry is.
    bool background_pressed = false;
};

// What the user did to one row or tile in this frame.
struct EntryInput {
    bool clicked = false;         // primary click
    bool secondary = false;       // secondary click
    bool double_clicked = false;  // primary double click
};

struct Modifiers {
    bool shift = false;
    bool command = false;  // Ctrl
};

// Selection and opening for the entry at `index` of `visible`.
void handle_entry_response(const EntryInput& input, FilesViewState& view, const std::vector<sftp::FileEntry>& visible,
                           std::size_t index, Modifiers modifiers, FrameActions& actions);

// The filtered entries in the order of the settings' key and direction.
std::vector<sftp::FileEntry> visible_entries(const FilesViewState& view, const config::Settings& settings);

// The sort key's title.
std::string sort_key_label(config::SortKey key);
// A click on a column title: its key again turns the direction, another key
// starts ascending.
void apply_sort_click(config::Settings& settings, config::SortKey key);

// `settings` is this frame's copy; a header click changes its sort fields.
std::optional<session::Notice> files_main_view(FilesViewState& view, const FilesTasks& tasks,
                                               config::Settings& settings, std::uint64_t session_id);

}  // namespace skelvane::ui
