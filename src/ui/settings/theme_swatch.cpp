/*
 * Lays out a row of clickable theme pictures that wraps at the right edge, and writes the clicked
 * theme's name to the caller's string. For each theme of the wanted brightness theme_swatch_row
 * reserves a fixed area, then paints a miniature terminal in that theme's colours and the name
 * below it. Frame, name and badge use the palette of the interface instead, so the selection looks
 * alike on each swatch. The name is the only state changed here.
 */
#include "ui/settings/theme_swatch.hpp"

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "style/themes.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::settings {
namespace {

constexpr float WIDTH = 108.0f;
constexpr float HEIGHT = 104.0f;
// The picture takes the upper 76 of the 104 points; the name is drawn below it, starting at 84.
constexpr float PREVIEW_HEIGHT = 76.0f;
constexpr float GAP = 10.0f;
constexpr float RADIUS = 10.0f;

// The terminal colours and the two surfaces by their numbers in a theme.
ImU32 theme_colour(const style::Theme& theme, int number) {
    // Panel is what remains for numbers other than 0 to 15 and 20; the title strip asks for it
    // with 16. A number must not be negative, since anything below 16 indexes the ansi table.
    style::Rgb value = theme.panel;
    if (number < 16) value = theme.ansi[static_cast<std::size_t>(number)];
    if (number == 20) value = theme.terminal_background;
    return im_color(rgb_hex(value));
}

// Offsets are from the swatch's top left corner, and colour is a number for theme_colour.
struct Bar {
    float left, top, width;
    int colour;
};
constexpr std::array<Bar, 8> BARS{{
    {10, 25, 22, 10},
    {37, 25, 39.6f, 15},
    {10, 36, 26.4f, 12},
    {41.4f, 36, 17.6f, 11},
    {64, 36, 22, 13},
    {10, 47, 48.4f, 14},
    {10, 58, 15.84f, 9},
    {30.84f, 58, 26.4f, 15},
}};

// Later shapes cover earlier ones, so the background comes first and the frame last. The title
// strip is rounded only at its top, which gives it a straight lower edge across the picture.
void paint_swatch(const style::Theme& theme, ImVec2 at, bool selected, float hover, const UiPalette& p) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const float x = at.x;
    const float y = at.y;
    painter.AddRectFilled(at, ImVec2(x + WIDTH, y + PREVIEW_HEIGHT), theme_colour(theme, 20), RADIUS);
    painter.AddRectFilled(at, ImVec2(x + WIDTH, y + 16), theme_colour(theme, 16), RADIUS, ImDrawFlags_RoundCornersTop);
    const std::array<ImU32, 3> dots{IM_COL32(255, 95, 87, 255), IM_COL32(254, 188, 46, 255),
                                    IM_COL32(40, 200, 64, 255)};
    for (std::size_t i = 0; i < dots.size(); ++i)
        painter.AddCircleFilled(ImVec2(x + 10 + 9 * static_cast<float>(i), y + 8), 2.8f, dots[i]);
    for (const Bar& bar : BARS)
        painter.AddRectFilled(ImVec2(x + bar.left, y + bar.top), ImVec2(x + bar.left + bar.width, y + bar.top + 5),
                              theme_colour(theme, bar.colour), 3.0f);
    // Unselected frames move towards the accent with the hover animation, up to a mix of 0.6;
    // halfway through it is 0.3.
    if (selected)
        painter.AddRect(at, ImVec2(x + WIDTH, y + PREVIEW_HEIGHT), im_color(p.accent), RADIUS, 0, 2.0f);
    else
        painter.AddRect(at, ImVec2(x + WIDTH, y + PREVIEW_HEIGHT),
                        im_color(mix(p.surface_hover, p.accent, 0.6f * hover)), RADIUS, 0, 1.0f);
}

void paint_name(const style::Theme& theme, ImVec2 at, bool selected, const Response& r, const UiPalette& p) {
    const FontSelection font = selected ? title_font(13.0f) : font_of(FontFamily::Proportional, 13.0f);
    // The limit of 104 leaves 2 points free on either side of the 108 wide swatch. A shortened
    // name gets the full one as a tooltip.
    const std::string shown = elide(font, theme.name, 104.0f);
    draw_text(*ImGui::GetWindowDrawList(), font, ImVec2(at.x + 2, at.y + 84), selected ? p.text : p.text_muted, shown);
    if (shown != theme.name) attach_tooltip(r, theme.name);
    if (!selected) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    // With radius 8 the badge spans 88 to 104 across and 56 to 72 down, inside the picture's lower
    // right corner.
    const ImVec2 badge(at.x + 96, at.y + 64);
    painter.AddCircleFilled(badge, 8.0f, im_color(p.accent));
    draw_text_centered(painter, font_of(FontFamily::Proportional, 10.0f), badge, p.accent_text, "✔");
}

}  // namespace

void theme_swatch_row(std::string& theme, bool dark) {
    const UiPalette p = ui_palette();
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + ImGui::GetContentRegionAvail().x;
    bool first = true;
    for (const style::Theme& candidate : style::all_themes()) {
        if (candidate.dark != dark) continue;
        if (!first) {
            ImGui::SameLine(0.0f, GAP);
            // The test needs the position after SameLine, where the next swatch would start. With
            // 300 points available swatches start at 0 and 118; the third would run from 236 to
            // 344 and so goes to a new row. The first one is placed without a test, however narrow
            // the space.
            if (ImGui::GetCursorScreenPos().x + WIDTH > right) ImGui::NewLine();
        }
        first = false;
        ImGui::PushID(candidate.name.data(), candidate.name.data() + candidate.name.size());
        // Space is reserved even for a swatch out of sight, so skipping its painting does not
        // shift the layout.
        const Response r = allocate(ImGui::GetID("swatch"), ImVec2(WIDTH, HEIGHT), Sense::Click);
        const bool selected = theme == candidate.name;
        const float hover = hover_amount(r.id, r.hovered);
        if (r.visible) {
            paint_swatch(candidate, r.rect.Min, selected, hover, p);
            paint_name(candidate, r.rect.Min, selected, r, p);
        }
        if (r.clicked) theme = std::string(candidate.name);
        ImGui::PopID();
    }
}

}  // namespace skelvane::ui::settings
