/*
 * Draws the listing as a table with sortable headers and turns mouse input on its rows into
 * actions. A list clipper picks the rows to draw, which keeps long folders cheap. Each drawn row
 * adds its rectangle to the frame's actions and passes its clicks and drags to the shared entry
 * handler. From those rectangles `row_grid` works out where the undrawn rows lie, so the grid
 * covers the whole list and not just the part on screen.
 */
#include "ui/sftp_view/file_table.hpp"

#include <array>

#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "ui/file_icons/file_icon_kind.hpp"
#include "ui/fonts/font_selection.hpp"
#include "ui/file_icons/file_icon_paint.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

namespace {

struct Column {
    config::SortKey key;
    float width;  // 0: what is left, at least kNameMinWidth
};
constexpr float kNameMinWidth = 200.0f;
// The order is tied to `file_table_row`, which fills the columns by fixed index: 0 name, 1 size, 2
// time, 3 permissions. A change here needs the same change there.
constexpr std::array<Column, 4> kColumns{{{config::SortKey::Name, 0.0f},
                                          {config::SortKey::Size, 90.0f},
                                          {config::SortKey::Modified, 130.0f},
                                          {config::SortKey::Permissions, 95.0f}}};
constexpr float kIconSize = 18.0f;

void sort_header_cell(config::Settings& settings, config::SortKey key, const UiPalette& p) {
    std::string text = sort_key_label(key);
    if (settings.sftp_sort == key) text += settings.sftp_sort_descending ? " ⬇" : " ⬆";
    const ButtonStyle style{.text_color = p.text, .fill = TRANSPARENT, .border_width = 0.0f, .min_height = 0.0f};
    const Response title = padded_button(text + "##sort", style);
    attach_tooltip(title, i18n::tr("Сортировать"));
    // Changes the settings only: `visible` is already fixed for this call, so the rows drawn below
    // the header keep their old order in this frame.
    if (title.clicked) apply_sort_click(settings, key);
}

// Takes the text as it is, so a '%' in a file name is not read as a format.
void cell_text(const std::string& text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

void name_cell(const sftp::FileEntry& entry, const UiPalette& p) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    // Centres the icon on the text line, which may be lower than the icon: with a line of 14 the
    // icon runs from 2 above its top to 2 below its bottom.
    const ImRect icon(ImVec2(at.x, at.y + (line - kIconSize) * 0.5f),
                      ImVec2(at.x + kIconSize, at.y + (line + kIconSize) * 0.5f));
    paint_file_icon(icon, file_icon_kind(entry), entry.is_symlink, std::nullopt, p);
    ImGui::SetCursorScreenPos(ImVec2(at.x + kIconSize + 6.0f, at.y));
    // Measured after the cursor has moved past the icon, so it is the width left for the name
    // alone.
    const float room = ImGui::GetContentRegionAvail().x;
    const std::string shown = elide(body_font(), entry.name, room);
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(p.text));
    cell_text(shown);
    ImGui::PopStyleColor();
    // The hover test refers to the last item, so it has to follow the text directly; a name that
    // fits needs no tooltip.
    if (shown != entry.name && ImGui::IsItemHovered()) show_tooltip(entry.name);
}

void file_table_row(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, std::size_t i,
                    Modifiers modifiers, FrameActions& actions, const UiPalette& p) {
    const sftp::FileEntry& entry = visible[i];
    const bool selected = view.selection.contains(entry.path);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    // The rows share the label "##row", and the index makes their ids distinct.
    ImGui::PushID(static_cast<int>(i));
    const float row_height = ImGui::GetTextLineHeight() + 14.0f;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // One selectable spans the whole row and takes its input; the cells are then drawn over it,
    // which is what the overlap flag allows.
    ImGui::Selectable("##row", selected,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap |
                          ImGuiSelectableFlags_AllowDoubleClick,
                      ImVec2(0.0f, row_height));
    // These calls ask about the last item, so they must come before `name_cell` and the other
    // cells add items of their own.
    EntryInput input{.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left),
                     .secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right),
                     .double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left),
                     .drag_started = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)};
    // As wide as the window, not the first column, so the rectangle stands for the entire row.
    const ImRect row(ImVec2(ImGui::GetWindowPos().x, top.y), ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                                                                   top.y + row_height));
    // Half of the 14 that the row is higher than its text, which centres the text vertically.
    const float text_top = top.y + 7.0f;
    ImGui::SetCursorScreenPos(ImVec2(top.x, text_top));
    name_cell(entry, p);
    ImGui::TableSetColumnIndex(1);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_top));
    if (!entry.is_dir) cell_text(format::format_size(entry.size));
    ImGui::TableSetColumnIndex(2);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_top));
    cell_text(format::format_mtime(entry.mtime));
    ImGui::TableSetColumnIndex(3);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, text_top));
    if (entry.permissions) {
        const ScopedFont mono(monospace_font());
        cell_text(format::format_permissions(*entry.permissions));
    }
    ImGui::PopID();
    actions.item_rects.emplace_back(i, row);
    handle_entry_response(input, view, visible, i, modifiers, actions);
}

// The rows not drawn lie where the drawn ones say: one column, each row as
// far below the previous as the drawn rows are apart.
std::optional<EntryGrid> row_grid(const FrameActions& actions, std::size_t first_drawn, float row_height,
                                  std::size_t count) {
    // Rectangles before `first_drawn` were there before the table; if none were added since, there
    // is nothing to measure from.
    if (actions.item_rects.size() <= first_drawn) return std::nullopt;
    const auto& [first, top] = actions.item_rects[first_drawn];
    const auto& [last, bottom] = actions.item_rects.back();
    // If row 10 starts at 100 and row 14 at 220, the pitch is 120 / 4 = 30 and the origin is 100 -
    // 10 * 30 = -200, where row 0 would lie. A single drawn row gives no distance, so the nominal
    // height is used.
    const float pitch =
        last > first ? (bottom.Min.y - top.Min.y) / static_cast<float>(last - first) : row_height;
    return EntryGrid{.origin = ImVec2(top.Min.x, top.Min.y - static_cast<float>(first) * pitch),
                     .cell = top.GetSize(),
                     .pitch = ImVec2(0.0f, pitch),
                     .columns = 1,
                     .count = count};
}

}  // namespace

void file_table(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, config::Settings& settings,
                Modifiers modifiers, FrameActions& actions) {
    const UiPalette p = ui_palette();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoPadOuterX;
    // No vertical padding, so that rows lie as far apart as the height given to the clipper. The
    // pop is needed on the early return as well.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 0.0f));
    if (!ImGui::BeginTable("files-table", static_cast<int>(kColumns.size()), flags)) {
        ImGui::PopStyleVar();
        return;
    }
    // Freezes the header row, which stays in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const auto& column : kColumns)
        ImGui::TableSetupColumn(sort_key_label(column.key).c_str(),
                                column.width > 0.0f ? ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize
                                                    : ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoResize,
                                column.width > 0.0f ? column.width : kNameMinWidth);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, ImGui::GetTextLineHeight() + 14.0f);
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c));
        ImGui::PushID(static_cast<int>(c));
        sort_header_cell(settings, kColumns[c].key, p);
        ImGui::PopID();
    }

    const float row_height = ImGui::GetTextLineHeight() + 14.0f;
    const std::size_t first_drawn = actions.item_rects.size();
    ImGuiListClipper clipper;
    // This height must match the one `file_table_row` gives its selectable, since the clipper
    // derives the scroll range and the rows to draw from it.
    clipper.Begin(static_cast<int>(visible.size()), row_height);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            file_table_row(view, visible, static_cast<std::size_t>(i), modifiers, actions, p);
    actions.grid = row_grid(actions, first_drawn, row_height, visible.size());
    // Called before `EndTable` because a table with ScrollY has a scrolling window of its own,
    // which is current only until then.
    edge_auto_scroll(view, row_height);  // below the header

    note_background_press(actions);
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace skelvane::ui
