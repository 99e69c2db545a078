#include "ui/widgets/response.hpp"

#include <string>

namespace skelvane::ui {

bool area_enabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

Response allocate(ImGuiID id, ImVec2 size, Sense sense) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 at = window->DC.CursorPos;
    const ImRect rect(at.x, at.y, at.x + size.x, at.y + size.y);
    ImGui::ItemSize(size);
    return sense_rect(id, rect, sense);
}

Response sense_rect(ImGuiID id, const ImRect& rect, Sense sense) {
    ImGuiContext& g = *GImGui;
    Response response;
    response.id = id;
    response.rect = rect;
    response.enabled = area_enabled();
    const ImGuiID item_id = sense == Sense::Hover ? 0 : id;
    response.visible = ImGui::ItemAdd(rect, item_id);
    if (!response.visible) return response;
    if (sense == Sense::Hover) {
        response.hovered = ImGui::ItemHoverable(rect, 0);
        return response;
    }
    const ImGuiButtonFlags flags = sense == Sense::Drag ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_PressedOnClick) : 0;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(rect, id, &hovered, &held, flags);
    response.hovered = hovered;
    response.held = held;
    response.clicked = pressed;
    response.focused = g.NavId == id && g.NavWindow == g.CurrentWindow;
    return response;
}

void attach_tooltip(const Response& response, std::string_view text) {
    if (response.hovered && !text.empty()) show_tooltip(text);
}

void show_tooltip(std::string_view text) {
    const ImVec2 padding(8.0f, 5.0f);
    constexpr float WINDOW_EDGE = 6.0f;
    // The tooltip's window takes the padding in force where it is opened
    // (views draw with none) and finds its place inside the window's edge
    // less the safe-area padding, both read while it begins.
    ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 safe_area = style.DisplaySafeAreaPadding;
    style.DisplaySafeAreaPadding = ImVec2(WINDOW_EDGE, WINDOW_EDGE);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::BeginTooltip();
    ImGui::PopStyleVar();
    style.DisplaySafeAreaPadding = safe_area;
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

}  // namespace skelvane::ui
