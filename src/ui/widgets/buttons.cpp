#include "ui/widgets/buttons.hpp"

#include <algorithm>
#include <cmath>

#include "ui/style/im_color.hpp"
#include "ui/style/visuals.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/paint.hpp"

namespace skelvane::ui {
namespace {

constexpr float BUTTON_PADDING_X = 12.0f;
constexpr float BUTTON_PADDING_Y = 6.0f;

std::string_view visible_label(std::string_view label) { return label.substr(0, label.find("##")); }

ImVec2 button_size(std::string_view label, const ButtonStyle& style) {
    const ImVec2 text = text_size(style.font, visible_label(label));
    return ImVec2(text.x + 2.0f * BUTTON_PADDING_X, std::max(text.y + 2.0f * BUTTON_PADDING_Y, style.min_height));
}

Response add_button(std::string_view label, const ButtonStyle& style) {
    const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
    return allocate(id, button_size(label, style), Sense::Click);
}

WidgetState state_of(const Response& r) {
    if (!r.enabled) return WidgetState::Inactive;
    if (r.held) return WidgetState::Active;
    if (r.hovered) return WidgetState::Hovered;
    return WidgetState::Inactive;
}

void paint_button(const Response& r, std::string_view label, const ButtonStyle& style, const UiPalette& p) {
    const WidgetLook look = widget_look(p, state_of(r));
    const float border_width = (style.border_width.value_or(look.border_width));
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    paint_frame_rect(painter, r.rect, style.corner_radius, style.fill.value_or(look.weak_bg_fill), border_width,
                     look.border);
    draw_text_centered(painter, style.font, r.rect.GetCenter(), style.text_color.value_or(look.fg),
                       visible_label(label));
}

float trunc_clamp(float v, float lo, float hi) { return std::trunc(std::clamp(v, lo, hi)); }

}  // namespace

float button_width(std::string_view label, const ButtonStyle& style) { return button_size(label, style).x; }

Response padded_button(std::string_view label, const ButtonStyle& style) {
    const UiPalette p = ui_palette();
    Response r = add_button(label, style);
    if (r.visible) paint_button(r, label, style, p);
    return r;
}

FontSelection primary_font() { return title_font(14.0f); }

float primary_button_width(std::string_view label) {
    ButtonStyle style;
    style.font = primary_font();
    return button_width(label, style);
}

Response primary_button(std::string_view label) {
    const UiPalette p = ui_palette();
    ButtonStyle style;
    style.font = primary_font();
    style.text_color = p.accent_text;
    style.fill = p.accent;
    style.border_width = 0.0f;
    Response r = add_button(label, style);
    const float t = hover_amount(r.id, r.hovered);
    if (!r.visible) return r;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const float k = p.dark ? 0.35f + 0.2f * t : 0.30f + 0.15f * t;
    paint_shadow(painter, r.rect, 8.0f,
                 Shadow{0.0f, (trunc_clamp(3.0f + 2.0f * t, -128.0f, 127.0f)),
                        (trunc_clamp(10.0f + 8.0f * t, 0.0f, 255.0f)), 0.0f, fade(p.accent, k)});
    paint_button(r, label, style, p);
    if (t > 0.0f) {
        const auto alpha = static_cast<std::uint8_t>(trunc_clamp(22.0f * t, 0.0f, 255.0f));
        paint_frame_rect(painter, r.rect, 8.0f, white(alpha), 0.0f, TRANSPARENT);
    }
    return r;
}

Response secondary_button(std::string_view label) {
    const UiPalette p = ui_palette();
    const ButtonStyle style;
    Response r = add_button(label, style);
    const float t = hover_amount(r.id, r.hovered);
    if (!r.visible) return r;
    paint_shadow(*ImGui::GetWindowDrawList(), r.rect, 8.0f,
                 Shadow{0.0f, (trunc_clamp(2.0f + 2.0f * t, -128.0f, 127.0f)),
                        (trunc_clamp(6.0f + 6.0f * t, 0.0f, 255.0f)), 0.0f, black(p.dark ? 42 : 13)});
    paint_button(r, label, style, p);
    return r;
}

Response danger_button(std::string_view label) {
    const UiPalette p = ui_palette();
    ButtonStyle style;
    style.font = title_font(14.0f);
    style.text_color = white();
    style.fill = p.danger;
    return padded_button(label, style);
}

GlyphButton glyph_button(ImGuiID id, std::string_view tooltip, const UiPalette& p) {
    GlyphButton button;
    button.response = allocate(id, ImVec2(30.0f, 30.0f), Sense::Click);
    attach_tooltip(button.response, tooltip);
    if (!button.response.visible) return button;
    button.hover = hover_amount(id, button.response.hovered);
    if (button.hover > 0.0f) {
        paint_frame_rect(*ImGui::GetWindowDrawList(), button.response.rect, 8.0f,
                         fade(mix(p.panel, p.text, 0.1f), button.hover), 0.0f, TRANSPARENT);
    }
    button.ink = mix(p.text_muted, p.text, button.hover);
    return button;
}

Response icon_button(std::string_view glyph, std::string_view tooltip) {
    const UiPalette p = ui_palette();
    const ImGuiID id =
        ImHashStr(tooltip.data(), tooltip.size(), ImGui::GetID(glyph.data(), glyph.data() + glyph.size()));
    const GlyphButton button = glyph_button(id, tooltip, p);
    if (button.response.visible) {
        draw_text_centered(*ImGui::GetWindowDrawList(), font_of(FontFamily::Proportional, 15.0f),
                           button.response.rect.GetCenter(), button.ink, glyph);
    }
    return button.response;
}

}  // namespace skelvane::ui
