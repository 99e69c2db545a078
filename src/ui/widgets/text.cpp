#include "ui/widgets/text.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "core/text.hpp"
#include "ui/style/im_color.hpp"

namespace skelvane::ui {

ImVec2 text_size(FontSelection font, std::string_view text, float wrap_width) {
    return font.font->CalcTextSizeA(font.size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList& painter, FontSelection font, ImVec2 top_left, Rgba color, std::string_view text,
               float wrap_width) {
    painter.AddText(font.font, font.size, top_left, im_color(color), text.data(), text.data() + text.size(),
                    wrap_width);
}

void draw_text_centered(ImDrawList& painter, FontSelection font, ImVec2 center, Rgba color, std::string_view text) {
    const ImVec2 size = text_size(font, text);
    draw_text(painter, font, ImVec2(center.x - size.x * 0.5f, center.y - size.y * 0.5f), color, text);
}

std::size_t fitting_prefix(FontSelection font, std::string_view text, float max_width, std::string_view suffix) {
    std::vector<std::size_t> ends;  // the byte offset after each character
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
    auto fits = [&](std::size_t chars) {
        std::string candidate(text.substr(0, chars == 0 ? 0 : ends[chars - 1]));
        candidate += suffix;
        return text_size(font, candidate).x <= max_width;
    };
    std::size_t lo = 0;
    std::size_t hi = ends.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? 0 : ends[lo - 1];
}

std::string elide(FontSelection font, std::string_view text, float max_width) {
    if (text_size(font, text).x <= max_width) return std::string(text);
    constexpr std::string_view ELLIPSIS = "\u2026";
    std::string cut(text.substr(0, fitting_prefix(font, text, max_width, ELLIPSIS)));
    cut += ELLIPSIS;
    return cut;
}

std::string one_line(std::string_view text) {
    return visible_controls(is_valid_utf8(text) ? std::string(text) : decode_utf8_lossy(text));
}

Response label(std::string_view text, FontSelection font, Rgba color) {
    const ImVec2 size = text_size(font, text);
    Response response = allocate(0, size, Sense::Hover);
    if (response.visible) draw_text(*ImGui::GetWindowDrawList(), font, response.rect.Min, color, text);
    return response;
}

Response wrapped_label(std::string_view text, FontSelection font, Rgba color, float wrap_width) {
    const float wrap = wrap_width > 0.0f ? wrap_width : std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 size = text_size(font, text, wrap);
    Response response = allocate(0, size, Sense::Hover);
    if (response.visible) draw_text(*ImGui::GetWindowDrawList(), font, response.rect.Min, color, text, wrap);
    return response;
}

Response row_label(std::string_view text, FontSelection font, Rgba color, float row_height) {
    const ImVec2 size = text_size(font, text);
    Response response = allocate(0, ImVec2(size.x, std::max(size.y, row_height)), Sense::Hover);
    if (response.visible)
        draw_text(*ImGui::GetWindowDrawList(), font,
                  ImVec2(response.rect.Min.x, response.rect.GetCenter().y - size.y * 0.5f), color, text);
    return response;
}

float text_ascent(FontSelection font) { return font.font->Ascent * font.size / font.font->FontSize; }

void add_space(float points) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += points;
    window->DC.CursorMaxPos.y = ImMax(window->DC.CursorMaxPos.y, window->DC.CursorPos.y - GImGui->Style.ItemSpacing.y);
}

}  // namespace skelvane::ui
