#include "ui/widgets/labels.hpp"

#include <algorithm>
#include <cmath>

#include "ui/style/im_color.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

constexpr float LABEL_POINTS = 11.5f;
constexpr float HEADING_LETTER_SPACING = 0.8f;

// Lays out one line with extra space between letters; returns its size and
// draws it when a painter is given.
ImVec2 spaced_line(FontSelection choice, std::string_view text, float spacing, ImDrawList* painter, ImVec2 at,
                   Rgba color) {
    const float scale = choice.size / choice.font->FontSize;
    const ImU32 ink = im_color(color);
    float x = 0.0f;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    bool first = true;
    while (s < end) {
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        if (c == 0) break;
        if (!first) x += spacing;
        first = false;
        if (painter)
            choice.font->RenderChar(painter, choice.size, ImVec2(std::round(at.x + x), at.y), ink,
                                    static_cast<ImWchar>(c));
        x += choice.font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    }
    return ImVec2(x, choice.size);
}

}  // namespace

void status_dot(Rgba color) {
    const Response r = allocate(0, ImVec2(10.0f, 10.0f), Sense::Hover);
    if (!r.visible) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 c = r.rect.GetCenter();
    painter.AddCircleFilled(c, 4.0f, im_color(color));
    painter.AddCircle(c, 6.0f, im_color(fade(color, 0.25f)), 0, 2.0f);
}

Response pill_label(std::string_view text, Rgba color) {
    const FrameStyle style{
        .fill = fade(color, 0.16f),
        .corner_radius = 255.0f,
        .inner_margin = {8.0f, 8.0f, 2.0f, 2.0f},
        .outer_margin = {},
        .border_width = 0.0f,
        .border = TRANSPARENT,
        .shadow = {},
    };
    return framed(style, [&] { label(text, font_of(FontFamily::Proportional, LABEL_POINTS), color); });
}

void section_heading(std::string_view text) {
    const UiPalette p = ui_palette();
    const std::string upper = unicode_upper(text);
    const float spacing = HEADING_LETTER_SPACING;
    const ImVec2 size = spaced_line(title_font(LABEL_POINTS), upper, spacing, nullptr, ImVec2(), p.text_muted);
    const Response r = allocate(0, size, Sense::Hover);
    if (r.visible)
        spaced_line(title_font(LABEL_POINTS), upper, spacing, ImGui::GetWindowDrawList(), r.rect.Min, p.text_muted);
}

FrameStyle lerp_card_colors(const UiPalette& p, float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    auto trunc_clamp = [](float v, float lo, float hi) { return std::trunc(std::clamp(v, lo, hi)); };
    const float alpha =
        p.dark ? trunc_clamp(70.0f + 40.0f * u, 0.0f, 255.0f) : trunc_clamp(22.0f + 18.0f * u, 0.0f, 255.0f);
    return FrameStyle{
        .fill = p.surface,
        .corner_radius = 12.0f,
        .inner_margin = Margin::same(14.0f),
        .outer_margin = Margin::same(0.0f),
        .border_width = 1.0f,
        .border = mix(p.surface_hover, mix(p.surface_hover, p.accent, 0.6f), t),
        .shadow = Shadow{0.0f, trunc_clamp(3.0f + 7.0f * u, -128.0f, 127.0f),
                         trunc_clamp(12.0f + 16.0f * u, 0.0f, 255.0f), 0.0f, black(static_cast<std::uint8_t>(alpha))},
    };
}

}  // namespace skelvane::ui
