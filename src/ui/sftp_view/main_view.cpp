/*
 * Runs one frame of the file area and turns what the user does there into selection changes, SFTP
 * tasks and requests to the session. The list or the tiles write the frame's input into a
 * FrameActions, which files_main_view then works through in a fixed order: rubber band, menus,
 * keys, opening a folder, dragging and last the chosen entry action. Selection, band, drag and
 * open menu live in FilesViewState, so a gesture carries on from frame to frame. Requests the
 * session has to fulfil, such as opening a file or typing into the shell, leave in MainViewOutput.
 */
#include "ui/sftp_view/main_view.hpp"

#include <SDL_scancode.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "i18n/i18n.hpp"
#include "core/shell_quote.hpp"
#include "images/image_name.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/listing.hpp"
#include "sftp/paths.hpp"
#include "ui/sftp_view/clipboard_files.hpp"
#include "ui/file_icons/file_icon_kind.hpp"
#include "ui/file_icons/file_icon_paint.hpp"
#include "ui/sftp_view/file_forms.hpp"
#include "ui/sftp_view/helper_commands.hpp"
#include "ui/sftp_view/tiles.hpp"
#include "ui/sftp_view/transfers.hpp"
#include "ui/style/color.hpp"
#include "ui/style/im_color.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/sftp_view/drag_out.hpp"
#include "ui/sftp_view/file_table.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;
using i18n::tr_plural;

// `columns` must not be zero. With 4 columns, index 6 lies in column 2 of row 1; a pitch of 100 by
// 120 puts its corner 200 right of and 120 below the origin.
ImRect EntryGrid::rect(std::size_t index) const {
    const ImVec2 min(origin.x + static_cast<float>(index % columns) * pitch.x,
                     origin.y + static_cast<float>(index / columns) * pitch.y);
    return {min, ImVec2(min.x + cell.x, min.y + cell.y)};
}

namespace {

// Touching edges count as meeting, so a rectangle of no size works as a point. drop_candidate and
// a band that has just begun depend on it.
bool rects_meet(const ImRect& a, const ImRect& b) {
    return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y;
}

// The cells k < n along one axis that may meet [lo, hi]: one more on each
// side than the arithmetic says, the exact test decides.
std::pair<std::size_t, std::size_t> cells_between(float lo, float hi, float origin, float cell, float pitch,
                                                  std::size_t n) {
    // Without a usable pitch there is nothing to divide by, so the whole range is returned and
    // left to the exact test.
    if (n == 0 || pitch <= 0.0f) return {0, n};
    // Cells of 90 at a pitch of 100 from origin 0, with a band from 250 to 420 and n = 10: first
    // is floor(1.6) - 1 = 0 and last is floor(4.2) + 2 = 6. Cells 0 to 5 are tested, and 2, 3 and
    // 4 meet the band.
    const double first = std::floor((lo - origin - cell) / pitch) - 1.0;
    const double last = std::floor((hi - origin) / pitch) + 2.0;
    const double end = std::min(last, static_cast<double>(n));
    // A band wholly before the first cell ends here. Clamping is done on doubles, since turning a
    // negative one into an unsigned index is undefined, and it also keeps the start from passing
    // the end.
    if (end <= 0.0) return {0, 0};
    return {static_cast<std::size_t>(std::clamp(first, 0.0, end)), static_cast<std::size_t>(end)};
}

}  // namespace

// Finds entries by arithmetic instead of from drawn items, so entries scrolled out of sight are
// found as well. The indices come out in ascending order.
std::vector<std::size_t> EntryGrid::hits(const ImRect& band) const {
    std::vector<std::size_t> out;
    if (count == 0 || columns == 0) return out;
    // Rounds up: 10 entries in 4 columns take 3 rows. The last row then has two empty places,
    // which the `i < count` test below leaves out.
    const std::size_t rows = (count + columns - 1) / columns;
    const auto [row_from, row_to] = cells_between(band.Min.y, band.Max.y, origin.y, cell.y, pitch.y, rows);
    const auto [col_from, col_to] =
        columns == 1 ? std::pair<std::size_t, std::size_t>{0, 1}
                     : cells_between(band.Min.x, band.Max.x, origin.x, cell.x, pitch.x, columns);
    for (std::size_t r = row_from; r < row_to; ++r)
        for (std::size_t c = col_from; c < col_to; ++c)
            if (const std::size_t i = r * columns + c; i < count && rects_meet(rect(i), band)) out.push_back(i);
    return out;
}

// Must be called inside the window that scrolls the entries, since the scroll offset and the hover
// test refer to the current window.
void note_background_press(FrameActions& actions) {
    // Stored before the early return, because update_marquee needs the offset in each frame of a
    // band and not just at the press.
    actions.scroll_y = ImGui::GetScrollY();
    if (!ImGui::IsWindowHovered() || ImGui::IsAnyItemHovered()) return;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) actions.background_pressed = true;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) actions.background_menu = true;
}

// Scrolls the current window while a drag or band holds the pointer near its upper or lower edge.
// `top_inset` shifts the upper zone down: with the inner top at 100 and an inset of 20, it covers
// everything above 144. Neither zone ends at the window's edge, so a pointer pulled beyond it
// keeps scrolling.
void edge_auto_scroll(const FilesViewState& view, float top_inset) {
    constexpr float kEdge = 24.0f;
    constexpr float kSpeed = 600.0f;  // points a second
    if (!view.dragging && !view.marquee) return;
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMousePosValid(&io.MousePos)) return;
    const ImRect sight = ImGui::GetCurrentWindow()->InnerRect;
    if (io.MousePos.x < sight.Min.x || io.MousePos.x > sight.Max.x) return;
    float speed = 0.0f;
    if (io.MousePos.y < sight.Min.y + top_inset + kEdge)
        speed = kSpeed;  // the entries move down, those above come into sight
    else if (io.MousePos.y > sight.Max.y - kEdge)
        speed = -kSpeed;
    else
        return;
    // A positive speed lowers the offset. The time step is capped, so one slow frame scrolls 60
    // points at most.
    ImGui::SetScrollY(ImGui::GetScrollY() - speed * std::min(io.DeltaTime, 0.1f));
    // Without this the scrolling would stall while the pointer rests.
    request_repaint();
}

std::string sort_key_label(config::SortKey key) {
    switch (key) {
        case config::SortKey::Name: return tr("Имя");
        case config::SortKey::Size: return tr("Размер");
        case config::SortKey::Modified: return tr("Изменён");
        case config::SortKey::Kind: return tr("Тип");
        case config::SortKey::Permissions: return tr("Права");
    }
    return {};
}

void apply_sort_click(config::Settings& settings, config::SortKey key) {
    if (settings.sftp_sort == key) {
        settings.sftp_sort_descending = !settings.sftp_sort_descending;
    } else {
        settings.sftp_sort = key;
        settings.sftp_sort_descending = false;
    }
}

// Goes by the file's name alone; its content is not looked at.
EntryAction open_action(const sftp::FileEntry& file) {
    return images::is_image_name(file.name) ? EntryAction::ViewImage : EntryAction::Edit;
}

// Applies one entry's input in the order drag, menu, double click, selection. `index` must be
// valid in `visible`. Folder opening, entry actions and drags are only noted in `actions` for
// files_main_view to carry out, while the selection, its anchor and the menu's entry change at
// once.
void handle_entry_response(const EntryInput& input, FilesViewState& view, const std::vector<sftp::FileEntry>& visible,
                           std::size_t index, Modifiers modifiers, FrameActions& actions) {
    const sftp::FileEntry& entry = visible[index];
    if (input.drag_started && !view.dragging && !view.drag_suppressed) {
        // Dragging an unselected entry selects it and takes it alone. Dragging a selected one
        // takes the selected entries that are visible, in the order shown.
        if (!view.selection.contains(entry.path)) {
            view.selection = {entry.path};
            view.selection_anchor = index;
            actions.drag_start = std::vector<sftp::FileEntry>{entry};
        } else {
            std::vector<sftp::FileEntry> dragged;
            for (const auto& e : visible)
                if (view.selection.contains(e.path)) dragged.push_back(e);
            actions.drag_start = std::move(dragged);
        }
    }
    // A copy, so the open menu keeps its entry when the listing changes under it.
    if (input.secondary) view.menu_entry = entry;
    if (input.double_clicked) {
        if (entry.is_dir)
            actions.open_folder = entry.path;
        else
            actions.entry_action = std::pair{open_action(entry), entry};
        // Leaves before the selection rules, so a double click with Ctrl held does not toggle the
        // entry once more.
        return;
    }
    if (!input.clicked && !input.secondary) return;
    if (modifiers.shift) {
        if (!view.selection_anchor) return;
        const std::size_t from = std::min(*view.selection_anchor, index);
        // The anchor may stem from a longer list. With anchor 9, a click on index 2 and 5 entries
        // left, the range is 2 to 4. `from` is at most `index`, so the range is never reversed,
        // and the anchor stays put for the next Shift click.
        const std::size_t to = std::min(std::max(*view.selection_anchor, index), visible.size() - 1);
        view.selection.clear();
        for (std::size_t i = from; i <= to; ++i) view.selection.insert(visible[i].path);
        return;
    }
    if (modifiers.command) {
        // erase returns how many paths it removed; zero means the entry was not selected, so it is
        // added.
        if (!view.selection.erase(entry.path)) view.selection.insert(entry.path);
        view.selection_anchor = index;
        return;
    }
    // A right click on a selected entry keeps the selection for its menu.
    if (input.secondary && view.selection.contains(entry.path)) return;
    view.selection = {entry.path};
    view.selection_anchor = index;
}

namespace {

// "/a//" becomes "/a". A path of slashes alone would end up empty and is given back as "/".
std::string_view without_trailing_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path.empty() ? std::string_view("/") : path;
}

}  // namespace

// True when a drop would change nothing or is impossible: onto a dragged entry itself, into a
// dragged folder, or where all the entries already are. Moving "/a/x" and "/b/y" to "/a" is
// allowed, because one of them comes from elsewhere. An empty drag is not refused.
bool move_target_refused(const std::vector<sftp::FileEntry>& dragged, std::string_view target) {
    const std::string_view to = without_trailing_slashes(target);
    bool all_there = !dragged.empty();
    for (const auto& entry : dragged) {
        const std::string_view from = without_trailing_slashes(entry.path);
        if (from == to) return true;
        // The added slash keeps siblings apart: with "/a" dragged, "/a/b" is refused and "/ab" is
        // not.
        if (entry.is_dir && to.starts_with(std::string(from) + "/")) return true;
        if (sftp::remote_parent(entry.path) != to) all_there = false;
    }
    return all_there;
}

// The check casts to unsigned because char may be signed: the bytes of a UTF-8 name would
// otherwise be negative and count as control characters. The CR at the end acts as Enter and runs
// the line.
std::optional<std::string> terminal_cd_line(std::string_view path) {
    // The shell reads these bytes as keys: a CR would run what follows.
    if (std::ranges::any_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return std::nullopt;
    return "cd " + shell_quote_path(path) + "\r";
}

namespace {

constexpr auto kPlaceholderDelay = std::chrono::milliseconds(200);

Modifiers frame_modifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    return {.shift = io.KeyShift, .command = io.KeyCtrl};
}

// Ctrl+A, Ctrl+C, Ctrl+V, Delete and Enter, while no field has the keyboard
// focus. The paste's notice goes to `notice`.
void view_keys(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, FrameActions& actions,
               const FilesTasks& tasks, std::optional<session::Notice>& notice) {
    const ImGuiIO& io = ImGui::GetIO();
    // An active item, such as a button being held down, blocks the keys as well as a text field
    // does.
    if (io.WantTextInput || ImGui::GetActiveID() != 0) return;
    if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_A, false)) {
        // Adds to the selection, so paths selected earlier stay in it even when the filter hides
        // them.
        for (const auto& entry : visible) view.selection.insert(entry.path);
    }
    if (io.KeyCtrl && !io.KeyShift && !io.KeyAlt && ImGui::IsKeyPressed(SDL_SCANCODE_C, false)) {
        std::vector<sftp::FileEntry> selected;
        for (const auto& entry : visible)
            if (view.selection.contains(entry.path)) selected.push_back(entry);
        copy_to_clipboard(view, std::move(selected), tasks);
    }
    if (io.KeyCtrl && !io.KeyShift && !io.KeyAlt && ImGui::IsKeyPressed(SDL_SCANCODE_V, false))
        notice = session::Notice{paste_from_clipboard(view, tasks), false};
    if (ImGui::IsKeyPressed(SDL_SCANCODE_DELETE, false) ||
        (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_BACKSPACE, false))) {
        files_dialog::Delete form;
        // Collected from the visible entries, so the form opened by the key names only entries
        // that can be seen. With none of them selected no form opens.
        for (const auto& entry : visible)
            if (view.selection.contains(entry.path)) form.paths.push_back(entry.path);
        if (!form.paths.empty()) view.dialog = std::move(form);
    }
    // Enter acts only when exactly one visible entry is selected, which also guarantees that
    // `only` is set where it is read. Alt+Enter is left to alt_enter.
    if (!io.KeyAlt && (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false))) {
        const sftp::FileEntry* only = nullptr;
        int count = 0;
        for (const auto& entry : visible)
            if (view.selection.contains(entry.path)) {
                only = &entry;
                ++count;
            }
        if (count == 1 && only->is_dir) actions.open_folder = only->path;
        if (count == 1 && !only->is_dir) actions.entry_action = std::pair{open_action(*only), *only};
    }
}

}  // namespace

namespace {

// `selected`: how many paths are selected; several get the labels for all.
void entry_menu(const sftp::FileEntry& entry, std::size_t selected, FrameActions& actions) {
    const bool several = selected > 1;
    // An item records its choice and does nothing else; carry_out acts on it later in the same
    // frame, after the popup has been closed off.
    const auto item = [&](const std::string& label, EntryAction action) {
        if (ImGui::MenuItem(label.c_str())) actions.entry_action = std::pair{action, entry};
    };
    if (entry.is_dir) {
        item(tr("📂 Открыть"), EntryAction::OpenFolder);
        item(tr("⌨ Открыть в терминале"), EntryAction::OpenInTerminal);
    } else {
        if (images::is_image_name(entry.name)) item(tr("🔍 Просмотр"), EntryAction::ViewImage);
        item(tr("✏ Редактировать"), EntryAction::Edit);
        item(tr("↗ Открыть во внешнем редакторе"), EntryAction::OpenExternal);
    }
    ImGui::Separator();
    if (several) item(tr("⬇ Скачать выбранные…"), EntryAction::Download);
    // The helper commands and renaming work on one entry, so a multiple selection does not offer
    // them.
    if (!several) more_submenu(entry, actions);
    if (!several) item(tr("⬇ Скачать…"), EntryAction::Download);
    if (!several) item(tr("✏ Переименовать"), EntryAction::Rename);
    item(tr("🔒 Права доступа…"), EntryAction::Permissions);
    item(several ? tr("📋 Копировать выбранные") : tr("📋 Копировать"), EntryAction::Copy);
    item(tr("🔗 Копировать путь"), EntryAction::CopyPath);
    item(several ? tr("🗄 Свойства выбранных…") : tr("🗄 Свойства…"), EntryAction::Properties);
    ImGui::Separator();
    item(several ? tr("🗑 Удалить выбранные") : tr("🗑 Удалить"), EntryAction::Delete);
}

// Unlike entry_menu, the items act at once; the two creating ones only open a form.
void background_menu(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, const FilesTasks& tasks,
                     std::optional<session::Notice>& notice) {
    if (ImGui::MenuItem(tr("📋 Вставить файлы из буфера").c_str()))
        notice = session::Notice{paste_from_clipboard(view, tasks), false};
    if (ImGui::MenuItem(tr("✔ Выделить всё").c_str()))
        for (const auto& entry : visible) view.selection.insert(entry.path);
    if (ImGui::MenuItem(tr("📁 Новая папка").c_str())) view.dialog = files_dialog::NewFolder{};
    if (ImGui::MenuItem(tr("📄 Новый файл").c_str())) view.dialog = files_dialog::NewFile{};
    if (ImGui::MenuItem(tr("⟳ Обновить").c_str())) refresh_current_dir(view, tasks);
}

// What a menu action on `entry` applies to: the whole selection when the
// entry is in it, else the entry alone.
std::vector<sftp::FileEntry> action_targets(const FilesViewState& view, const sftp::FileEntry& entry) {
    if (!view.selection.contains(entry.path)) return {entry};
    std::vector<sftp::FileEntry> targets;
    // The targets follow the selection's byte order of paths, not the order of the listing.
    for (const auto& path : view.selection) {
        const auto listed = std::ranges::find(view.entries, path, &sftp::FileEntry::path);
        if (listed != view.entries.end()) {
            targets.push_back(*listed);
        } else {
            // A selected path that is no longer listed still takes part. Its entry carries only
            // the path, with the other fields at their defaults.
            targets.emplace_back();
            targets.back().path = path;
        }
    }
    return targets;
}

// Copy and properties go through selected_entries and so cover listed entries only, while
// download, permissions and delete use action_targets, which keeps unlisted paths too.
void carry_out(FilesViewState& view, const FilesTasks& tasks, EntryAction action, const sftp::FileEntry& entry,
               MainViewOutput& out) {
    switch (action) {
        case EntryAction::Copy:
            copy_to_clipboard(view, view.selection.contains(entry.path) ? selected_entries(view)
                                                                        : std::vector<sftp::FileEntry>{entry},
                              tasks);
            return;
        case EntryAction::OpenFolder: refresh_listing(view, entry.path, tasks); return;
        case EntryAction::ViewImage: out.open_file = OpenFile{entry.path, OpenFile::With::ImageViewer}; return;
        case EntryAction::Edit: out.open_file = OpenFile{entry.path, OpenFile::With::Editor}; return;
        case EntryAction::OpenExternal: out.open_file = OpenFile{entry.path, OpenFile::With::ExternalEditor}; return;
        case EntryAction::Download: {
            // The whole selection when the entry is part of it.
            std::vector<std::string> targets;
            for (const auto& target : action_targets(view, entry)) targets.push_back(target.path);
            if (auto notice = choose_download_folder(view, std::move(targets))) out.notice = std::move(notice);
            return;
        }
        case EntryAction::Rename: view.dialog = files_dialog::Rename{entry.path, entry.name}; return;
        case EntryAction::Permissions: view.dialog = chmod_form(action_targets(view, entry), entry.permissions); return;
        case EntryAction::Delete: {
            files_dialog::Delete form;
            for (auto& target : action_targets(view, entry)) form.paths.push_back(std::move(target.path));
            // Nothing is deleted yet: the form holds the paths, and show_files_dialog handles it
            // after the main view.
            view.dialog = std::move(form);
            return;
        }
        case EntryAction::Properties:
            out.properties = view.selection.contains(entry.path) ? selected_entries(view)
                                                                 : std::vector<sftp::FileEntry>{entry};
            return;
        case EntryAction::CopyPath:
            ImGui::SetClipboardText(entry.path.c_str());
            out.notice = session::Notice{tr("Скопировано: {path}", {{"path", entry.path}}), false};
            return;
        case EntryAction::Compress:
        case EntryAction::Extract:
        case EntryAction::Sha256:
        case EntryAction::FolderSize: start_helper_command(action, entry, tasks); return;
        case EntryAction::OpenInTerminal:
            if (auto line = terminal_cd_line(entry.path))
                out.terminal_input = std::move(*line);
            else
                out.notice = session::Notice{entry.name + ": " + tr("Недопустимое имя"), true};
            return;
    }
}

// Call only while view.marquee is set. It recomputes the selection, paints the band and, once the
// button is up, ends it.
void update_marquee(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, const FrameActions& actions,
                    const ImRect& area) {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid(&io.MousePos)) {
        // Moves the first corner along with the entries: pressed at y 300 with offset 100, it lies
        // at 240 once the offset is 160.
        const ImVec2 origin(view.marquee->origin.x,
                            view.marquee->origin.y - (actions.scroll_y - view.marquee->scroll_y));
        ImRect band(origin, origin);
        // Add grows the rectangle to take in the pointer, so the band may be drawn in any
        // direction.
        band.Add(io.MousePos);
        // Starts from the base in each frame, so entries the band has withdrawn from lose their
        // selection again.
        std::set<std::string> selection = view.marquee->base;
        if (actions.grid) {
            for (const std::size_t index : actions.grid->hits(band)) selection.insert(visible[index].path);
        } else {
            for (const auto& [index, rect] : actions.item_rects)
                if (rects_meet(rect, band)) selection.insert(visible[index].path);
        }
        view.selection = std::move(selection);
        const UiPalette p = ui_palette();
        // The foreground list paints over everything and knows nothing of the file area, hence the
        // explicit clip rectangle.
        ImDrawList& painter = *ImGui::GetForegroundDrawList();
        painter.PushClipRect(area.Min, area.Max);
        painter.AddRectFilled(band.Min, band.Max, im_color(fade(p.accent, 0.15f)), 3.0f);
        painter.AddRect(band.Min, band.Max, im_color(p.accent), 3.0f, 0, 1.0f);
        painter.PopClipRect();
    }
    // Outside the pointer test above, so letting go ends the band even when the pointer's position
    // is unknown.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) return;
    // A press that never became a drag was a click on empty space: it
    // clears the selection and its anchor, whatever modifiers are held.
    if (io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold) {
        view.selection.clear();
        view.selection_anchor.reset();
    }
    view.marquee.reset();
}

// The folder under the pointer that would take the dragged entries.
std::optional<std::pair<std::string, ImRect>> drop_candidate(const FilesViewState& view,
                                                             const std::vector<sftp::FileEntry>& visible,
                                                             const FrameActions& actions, ImVec2 pointer) {
    for (const auto& [index, rect] : actions.item_rects) {
        if (!rects_meet(rect, ImRect(pointer, pointer))) continue;
        // A file under the pointer ends the search, so the breadcrumb zones are consulted only
        // where no entry lies.
        if (!visible[index].is_dir) return std::nullopt;
        return std::pair{visible[index].path, rect};
    }
    for (const auto& [folder, rect] : view.breadcrumb_drop_zones)
        if (rects_meet(rect, ImRect(pointer, pointer))) return std::pair{folder, rect};
    return std::nullopt;
}

void paint_drag(const InternalDrag& drag, const std::optional<ImRect>& target, const ImVec2* pointer) {
    const UiPalette p = ui_palette();
    ImDrawList& painter = *ImGui::GetForegroundDrawList();
    if (target) {
        const ImRect r(ImVec2(target->Min.x - 1.0f, target->Min.y - 1.0f), ImVec2(target->Max.x + 1.0f, target->Max.y + 1.0f));
        painter.AddRectFilled(r.Min, r.Max, im_color(fade(p.accent, 0.14f)), 6.0f);
        painter.AddRect(r.Min, r.Max, im_color(p.accent), 6.0f, 0, 2.0f);
    }
    if (!pointer) return;
    const std::size_t n = drag.entries.size();
    const std::string text = n == 1 ? one_line(drag.entries.front().name) : i18n::tr_args(tr_plural("{n} объект|{n} объекта|{n} объектов", n), {{"n", std::to_string(n)}});
    const FontSelection font = font_of(FontFamily::Proportional, 13.0f);
    const ImVec2 min(pointer->x + 14.0f, pointer->y + 10.0f);
    // The text starts 32 points in, to the right of the icon, and the remaining 8 are the margin
    // after it.
    const ImVec2 max(min.x + text_size(font, text).x + 40.0f, min.y + 26.0f);
    painter.AddRectFilled(min, max, im_color(p.surface), 13.0f);
    painter.AddRect(min, max, im_color(p.surface_hover), 13.0f, 0, 1.0f);
    const FileIconKind kind = n == 1 ? file_icon_kind(drag.entries.front()) : FileIconKind::Other;
    draw_file_icon(painter, ImGui::GetIO().DisplayFramebufferScale.x,
                   ImRect(ImVec2(min.x + 8.0f, min.y + 5.0f), ImVec2(min.x + 24.0f, min.y + 21.0f)), kind, false,
                   std::nullopt, p);
    draw_text(painter, font, ImVec2(min.x + 32.0f, min.y + (26.0f - font.size) * 0.5f), p.text, text);
}

// Each frame of a drag inside the view: the target, the badge, the drop;
// or its way out of the window.
std::optional<session::Notice> continue_drag(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, const FrameActions& actions,
                   const FilesTasks& tasks) {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false)) {
        view.dragging.reset();
        // The button is still down after Escape, so without this flag the next movement could
        // start a new drag.
        view.drag_suppressed = true;
        return std::nullopt;
    }
    const bool down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const ImVec2* pointer = ImGui::IsMousePosValid(&io.MousePos) ? &io.MousePos : nullptr;
    const ImGuiViewport& window = *ImGui::GetMainViewport();
    // A pointer without a valid position counts as outside the window.
    const bool inside = pointer && ImRect(window.WorkPos, ImVec2(window.WorkPos.x + window.WorkSize.x,
                                                                  window.WorkPos.y + window.WorkSize.y))
                                       .Contains(*pointer);
    if (down && !inside) {
        // Out of the window: the files go to other programs. The press that
        // began it starts no second drag.
        std::vector<sftp::FileEntry> entries = std::move(view.dragging->entries);
        // The entries had to be moved out first, since this destroys the drag that owned them.
        view.dragging.reset();
        view.drag_suppressed = true;
        return drag_out_of_window(view, std::move(entries), tasks);
    }
    std::optional<ImRect> target_rect;
    // Chosen anew in each frame, so moving off a folder forgets it. The frame of the release
    // chooses too, and that target gets the drop.
    view.dragging->drop_target.reset();
    if (pointer)
        if (auto candidate = drop_candidate(view, visible, actions, *pointer);
            candidate && !move_target_refused(view.dragging->entries, candidate->first)) {
            view.dragging->drop_target = candidate->first;
            target_rect = candidate->second;
        }
    paint_drag(*view.dragging, target_rect, pointer);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    request_repaint();
    if (down) return std::nullopt;
    // Taken out of the view before the move starts, so the drag is over whether or not there is a
    // target to move to.
    InternalDrag drag = std::move(*view.dragging);
    view.dragging.reset();
    if (drag.drop_target && view.sftp)
        asio::co_spawn(tasks.executor,
                       session::move_entries_task(tasks.sink, view.sftp, std::move(drag.entries), std::move(*drag.drop_target)),
                       asio::detached);
    return std::nullopt;
}

}  // namespace

MainViewOutput files_main_view(FilesViewState& view, const FilesTasks& tasks, config::Settings& settings,
                               std::uint64_t session_id, const ThumbnailLoader& thumbnails) {
    MainViewOutput out;
    // A reference to the view's cached list, and the indices in FrameActions refer to it.
    // visible_entries must not be called again while either is in use, as its result holds only
    // until the next call.
    const std::vector<sftp::FileEntry>& visible = visible_entries(view, settings);
    ImGui::PushID(static_cast<int>(session_id));
    if (!view.listed_once) {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts in the first frame without a listing; FilesViewState::reset clears it
        // for a new connection.
        if (!view.first_listing_since) view.first_listing_since = now;
        if (now - *view.first_listing_since < kPlaceholderDelay) {
            // Just past the 200 ms delay, so the next frame can show the placeholder. A listing
            // that arrives sooner never makes it flash up.
            request_repaint_after(0.21);
        } else {
            loading_placeholder("files-first-listing", tr("Загрузка каталога…"));
        }
        ImGui::PopID();
        return out;
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    // Measured before the layout moves the cursor; the zoom and the band's clipping use the same
    // rectangle.
    const ImRect area(origin, ImVec2(origin.x + size.x, origin.y + size.y));
    if (visible.empty() && !view.loading) {
        const UiPalette p = ui_palette();
        draw_text_centered(*ImGui::GetWindowDrawList(), font_of(FontFamily::Proportional, 14.0f), area.GetCenter(),
                           p.text_muted, tr("Каталог пуст. Перетащите файлы в окно, чтобы загрузить их."));
    }

    FrameActions actions;
    const Modifiers modifiers = frame_modifiers();
    // Done before the layouts run, so the next press can begin a drag again.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) view.drag_suppressed = false;
    if (settings.sftp_layout == config::FilesLayout::Tiles) {
        // Applied before the grid is laid out, so the tiles take the new scale in this same frame.
        settings.sftp_tile_scale = apply_tile_zoom(settings.sftp_tile_scale, area);
        tile_grid(view, visible, settings, modifiers, actions, thumbnails);
    } else {
        file_table(view, visible, settings, modifiers, actions);
    }

    // A press where no entry is starts a band; a click alone clears the selection.
    if (actions.background_pressed && ImGui::IsMousePosValid(&ImGui::GetIO().MousePos)) {
        view.marquee = Marquee{ImGui::GetIO().MousePos,
                               modifiers.shift || modifiers.command ? view.selection : std::set<std::string>{},
                               actions.scroll_y};
        if (!modifiers.shift && !modifiers.command) view.selection_anchor.reset();
    }
    if (view.marquee) update_marquee(view, visible, actions, area);

    if (actions.background_menu) ImGui::OpenPopup("files-bg-menu");
    if (begin_popup("files-bg-menu")) {
        background_menu(view, visible, tasks, out.notice);
        ImGui::EndPopup();
    }
    // menu_entry stays set while the menu is open, so the test limits OpenPopup to the frame in
    // which it has to appear.
    if (view.menu_entry && !ImGui::IsPopupOpen("files-entry-menu")) ImGui::OpenPopup("files-entry-menu");
    if (begin_popup("files-entry-menu")) {
        entry_menu(*view.menu_entry, view.selection.size(), actions);
        ImGui::EndPopup();
        // A chosen item closed it: it must not open again next frame.
        if (!ImGui::IsPopupOpen("files-entry-menu")) view.menu_entry.reset();
    } else {
        view.menu_entry.reset();
    }

    // Read after the menus, so a form or picker one of them has just opened already keeps the keys
    // from the entries.
    const bool dialog_open =
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) || view.dialog || view.props_dialog || view.picker;
    if (!dialog_open) view_keys(view, visible, actions, tasks, out.notice);
    if (actions.open_folder) refresh_listing(view, std::move(*actions.open_folder), tasks);
    // continue_drag follows in the same frame, so the badge appears as soon as the drag begins.
    if (actions.drag_start) view.dragging = InternalDrag{std::move(*actions.drag_start), std::nullopt};
    if (view.dragging)
        if (auto notice = continue_drag(view, visible, actions, tasks)) out.notice = std::move(notice);
    // Comes after the layouts, the entry menu and the keys, since each of them can set the action.
    if (actions.entry_action) carry_out(view, tasks, actions.entry_action->first, actions.entry_action->second, out);
    ImGui::PopID();
    return out;
}

}  // namespace skelvane::ui
