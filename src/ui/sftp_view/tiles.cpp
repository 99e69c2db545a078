/*
 * Lays out entries as a scrolling grid of tiles whose measures all follow from one scale.
 * tile_grid reads the scale from the settings, derives metrics and columns, and builds the rows
 * that meet the clip rectangle; draw_tile turns the mouse state of a tile into an EntryInput for
 * handle_entry_response and paints it. The grid's geometry goes into the frame actions, so tiles
 * that were not built can still be located. tile_size_control edits the scale in the settings,
 * while apply_tile_zoom returns a new one for its caller to store.
 */
#include "ui/sftp_view/tiles.hpp"

#include <SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "ui/file_icons/file_icon_kind.hpp"
#include "ui/file_icons/file_icon_paint.hpp"
#include "ui/style/color.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

// Gap and name size follow the root of the scale, so they change more slowly than the tile: at
// 2.25 the width is 252 and the gap 12, and the name, at 18.75, is held to 17. The scale must not
// be negative.
TileMetrics tile_metrics(float s) {
    const float root = std::sqrt(s);
    return {.width = 112.0f * s,
            .height = 100.0f * s,
            .gap = 8.0f * root,
            .thumb_w = 96.0f * s,
            .thumb_h = 58.0f * s,
            .icon = 58.0f * s,
            .name_size = std::clamp(12.5f * root, 11.0f, 17.0f)};
}

float clamp_tile_scale(float scale) { return std::clamp(scale, kTileScaleMin, kTileScaleMax); }

std::size_t tile_columns(float available_width, const TileMetrics& m) {
    // The last column has no gap after it, so one gap is added to the width before dividing: at
    // scale 1 a width of 352 holds (352 + 8) / 120 = 3 columns, and 351 holds 2.
    const float columns = std::floor((available_width + m.gap) / (m.width + m.gap));
    // tile_grid divides by this count, so a child narrower than one tile must still yield one.
    return columns < 1.0f ? 1 : static_cast<std::size_t>(columns);
}

float apply_tile_zoom(float scale, const ImRect& area) {
    const ImGuiIO& io = ImGui::GetIO();
    // A wheel step multiplies the scale by 1.1 and a step back divides by it, so equal turns
    // cancel out unless a limit was reached. A key pressed in the same frame works on the result.
    if (io.KeyCtrl && io.MouseWheel != 0.0f && area.Contains(io.MousePos))
        scale = clamp_tile_scale(scale * std::pow(1.1f, io.MouseWheel));
    // Coming after the wheel, this test holds back the keys alone while a text field has the
    // input.
    if (io.WantTextInput || !io.KeyCtrl) return scale;
    const auto pressed = [](std::initializer_list<SDL_Scancode> keys) {
        // Key repeat is on, so holding a key goes on zooming.
        return std::ranges::any_of(keys, [](SDL_Scancode k) { return ImGui::IsKeyPressed(k, true); });
    };
    if (pressed({SDL_SCANCODE_EQUALS, SDL_SCANCODE_KP_PLUS})) return clamp_tile_scale(scale * kTileZoomStep);
    if (pressed({SDL_SCANCODE_MINUS, SDL_SCANCODE_KP_MINUS})) return clamp_tile_scale(scale / kTileZoomStep);
    if (pressed({SDL_SCANCODE_0, SDL_SCANCODE_KP_0})) return 1.0f;
    return scale;
}

std::pair<std::string, std::string> tile_name_lines(FontSelection font, std::string_view name, float max_width) {
    const std::string shown = one_line(name);
    const std::string_view text = shown;
    std::size_t first = fitting_prefix(font, text, max_width);
    // If not even one character fits, the first line takes one whole character anyway, so a very
    // narrow tile still shows the start of the name and the cut does not split a UTF-8 sequence.
    if (first == 0 && !text.empty()) first = next_char_offset(text, 0);
    const std::string_view rest = text.substr(std::min(first, text.size()));
    // The first line is copied because the view points into the local string, which ends with this
    // call.
    return {std::string(text.substr(0, first)), elide(font, rest, max_width)};
}

namespace {

void paint_tile(const sftp::FileEntry& entry, const ImRect& tile, bool selected, float hover, const TileMetrics& m,
                float scale, const Texture* thumbnail, const UiPalette& p) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    // Selection takes precedence: a selected tile shows no hover tint.
    if (selected) {
        painter.AddRectFilled(tile.Min, tile.Max, im_color(fade(p.accent, 0.18f)), 10.0f);
        // The inset is half the 1.5 stroke, which keeps the outline inside the tile.
        painter.AddRect(ImVec2(tile.Min.x + 0.75f, tile.Min.y + 0.75f), ImVec2(tile.Max.x - 0.75f, tile.Max.y - 0.75f),
                        im_color(p.accent), 10.0f, 0, 1.5f);
    } else if (hover > 0.0f) {
        painter.AddRectFilled(tile.Min, tile.Max, im_color(fade(mix(p.panel, p.text, 0.07f), hover)), 10.0f);
    }
    // The picture box is 96 wide in a tile of 112 at scale 1, so a margin of 8 is left on both
    // sides. Thumbnail and icon are centred in that same box.
    const ImVec2 thumb_min(tile.Min.x + 8.0f * scale, tile.Min.y + 8.0f * scale);
    if (thumbnail) {
        const ImVec2 size = thumbnail_size(ImVec2(static_cast<float>(thumbnail->width()), static_cast<float>(thumbnail->height())),
                                           ImVec2(m.thumb_w, m.thumb_h));
        const ImVec2 min(thumb_min.x + (m.thumb_w - size.x) * 0.5f, thumb_min.y + (m.thumb_h - size.y) * 0.5f);
        painter.AddImageRounded(thumbnail->id(), min, ImVec2(min.x + size.x, min.y + size.y), ImVec2(0.0f, 0.0f),
                                ImVec2(1.0f, 1.0f), IM_COL32_WHITE, 6.0f);
    } else {
        const ImVec2 icon_min(thumb_min.x + (m.thumb_w - m.icon) * 0.5f, thumb_min.y + (m.thumb_h - m.icon) * 0.5f);
        const auto badge = file_icon_badge(entry.name);
        paint_file_icon(ImRect(icon_min, ImVec2(icon_min.x + m.icon, icon_min.y + m.icon)), file_icon_kind(entry),
                        entry.is_symlink, badge ? std::optional<std::string_view>(*badge) : std::nullopt, p);
    }

    const FontSelection font = font_of(FontFamily::Proportional, m.name_size);
    // The lines are centred, so the 10 points taken off leave at least 5 on either side; this
    // margin does not grow with the scale.
    const auto [first, second] = tile_name_lines(font, entry.name, m.width - 10.0f);
    const float centre = tile.GetCenter().x;
    // At scale 1 the picture box ends at 66 and the two lines start at 72 and 87, which fits the
    // height of 100.
    float y = tile.Min.y + 72.0f * scale;
    for (const std::string& line : {first, second}) {
        if (line.empty()) continue;
        const float w = text_size(font, line).x;
        draw_text(painter, font, ImVec2(centre - w * 0.5f, y), p.text, line);
        y += font.size * 1.2f;
    }
}

}  // namespace

namespace {

void draw_tile(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, std::size_t i, const ImRect& tile,
               const TileMetrics& m, float scale, Modifiers modifiers, FrameActions& actions,
               const ThumbnailLoader& thumbnails, const UiPalette& p) {
    const sftp::FileEntry& entry = visible[i];
    ImGui::SetCursorScreenPos(tile.Min);
    // The button has the same name in all tiles; the index makes its ID unique.
    ImGui::PushID(static_cast<int>(i));
    ImGui::InvisibleButton("tile", tile.GetSize(), ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    // These queries refer to the last submitted item, so they must run before another item is
    // added.
    const EntryInput input{.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left),
                           .secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right),
                           .double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left),
                           .drag_started = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)};
    const bool hovered = ImGui::IsItemHovered();
    const float hover = hover_amount(ImGui::GetItemID(), hovered);
    // The thumbnail is requested inside this branch, so a tile that was built but is clipped does
    // not ask for one.
    if (ImGui::IsRectVisible(tile.Min, tile.Max))
        paint_tile(entry, tile, view.selection.contains(entry.path), hover, m, scale,
                   request_thumbnail(view.thumbnails, entry, thumbnails), p);
    if (hovered) {
        if (entry.is_dir)
            show_tooltip(entry.name);
        else
            show_tooltip(entry.name + "\n" + format::format_size(entry.size));
    }
    actions.item_rects.emplace_back(i, tile);
    handle_entry_response(input, view, visible, i, modifiers, actions);
    ImGui::PopID();
}

}  // namespace

ImVec2 thumbnail_size(ImVec2 texture_size, ImVec2 box) {
    if (texture_size.x <= 0.0f || texture_size.y <= 0.0f) return ImVec2(0.0f, 0.0f);
    // The smaller ratio fits both sides and keeps the proportions: 200 × 100 in a box of 96 × 58
    // takes 0.48 and becomes 96 × 48. The check above keeps a zero side out of the division.
    const float factor = std::min(box.x / texture_size.x, box.y / texture_size.y);
    return ImVec2(texture_size.x * factor, texture_size.y * factor);
}

void tile_grid(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, const config::Settings& settings,
               Modifiers modifiers, FrameActions& actions, const ThumbnailLoader& thumbnails) {
    const float scale = settings.sftp_tile_scale;
    const TileMetrics m = tile_metrics(scale);
    const UiPalette p = ui_palette();
    ImGui::BeginChild("tiles", ImVec2(0.0f, 0.0f), false);
    edge_auto_scroll(view);
    const std::size_t columns = tile_columns(ImGui::GetContentRegionAvail().x, m);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const EntryGrid grid{.origin = ImVec2(origin.x, origin.y + 4.0f),
                         .cell = ImVec2(m.width, m.height),
                         .pitch = ImVec2(m.width + m.gap, m.height + m.gap),
                         .columns = columns,
                         .count = visible.size()};
    // Rounds up, so a partly filled last row counts: 10 entries in 4 columns make 3 rows.
    const std::size_t rows = (visible.size() + columns - 1) / columns;
    // Only the rows in sight are built; the grid places the others.
    const ImRect sight = ImGui::GetCurrentWindow()->InnerClipRect;
    // With a pitch of 108, a view reaching from 250 to 650 below the origin gives first = 2 and
    // last = 7, the end being exclusive, so rows 2 to 6 are built.
    const float first = std::floor((sight.Min.y - grid.origin.y) / grid.pitch.y);
    const float last = std::floor((sight.Max.y - grid.origin.y) / grid.pitch.y) + 1.0f;
    // The clamp must come before the cast: the origin can lie below the top of the view, which
    // makes the row negative, and a negative float has no valid unsigned conversion.
    const auto row_from = static_cast<std::size_t>(std::clamp(first, 0.0f, static_cast<float>(rows)));
    const auto row_to = static_cast<std::size_t>(std::clamp(last, 0.0f, static_cast<float>(rows)));
    for (std::size_t i = row_from * columns; i < std::min(row_to * columns, visible.size()); ++i)
        draw_tile(view, visible, i, grid.rect(i), m, scale, modifiers, actions, thumbnails, p);
    if (rows > 0) {
        // An item placed below the last row tells the child the full height. Without it the scroll
        // range would cover just the rows built in this frame.
        ImGui::SetCursorScreenPos(ImVec2(origin.x, grid.origin.y + static_cast<float>(rows) * grid.pitch.y));
        ImGui::Dummy(ImVec2(1.0f, 1.0f));
    }
    actions.grid = grid;
    note_background_press(actions);
    // ImGui wants EndChild whatever BeginChild returned.
    ImGui::EndChild();
}

namespace {
constexpr float TILE_SLIDER_WIDTH = 120.0f;
constexpr float TILE_PERCENT_WIDTH = 38.0f;
}  // namespace

// One spacing lies between slider and percentage, the other before the slider.
float tile_size_control_width() { return TILE_PERCENT_WIDTH + TILE_SLIDER_WIDTH + 2.0f * ImGui::GetStyle().ItemSpacing.x; }

void tile_size_control(config::Settings& settings) {
    const UiPalette p = ui_palette();
    // Made before the slider runs, so during a drag the text shows the value from the start of the
    // frame.
    const std::string percent = std::to_string(std::lround(settings.sftp_tile_scale * 100.0f)) + "%";
    const float right = ImGui::GetContentRegionMax().x;
    // Both parts are placed from the right edge: with a spacing of 8 the slider starts 166 before
    // it and ends 46 before it, leaving 8 up to the percentage.
    ImGui::SameLine(right - TILE_PERCENT_WIDTH - TILE_SLIDER_WIDTH - ImGui::GetStyle().ItemSpacing.x);
    const Response slider = styled_slider("##tile-scale", settings.sftp_tile_scale,
                                          SliderRange{.min = kTileScaleMin, .max = kTileScaleMax, .logarithmic = true},
                                          std::nullopt, TILE_SLIDER_WIDTH);
    attach_tooltip(slider, i18n::tr("Размер плиток · щипок на тачпаде или Cmd ±"));
    ImGui::SameLine(right - TILE_PERCENT_WIDTH);
    label(percent, font_of(FontFamily::Proportional, 12.0f), p.text_muted);
}

}  // namespace skelvane::ui
