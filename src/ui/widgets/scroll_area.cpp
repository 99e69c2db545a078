#include "ui/widgets/scroll_area.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "ui/memory/temp_memory.hpp"

namespace skelvane::ui {

ScrollArea::ScrollArea(std::string_view id, float max_height, float width)
    : height_key_(ImGui::GetID(id.data(), id.data() + id.size())) {
    // Until the contents have been measured once, the limit.
    const float contents = load_f32(temp_memory(), height_key_).value_or(max_height);
    height_ = std::max(1.0f, std::min(contents, max_height));
    ImGui::BeginChild(height_key_, ImVec2(width, height_), false);
}

ScrollArea::~ScrollArea() {
    const ImGuiWindow& window = *ImGui::GetCurrentWindow();
    const float contents = window.DC.CursorMaxPos.y - window.DC.CursorStartPos.y;
    ImGui::EndChild();
    ImGuiStorage& memory = temp_memory();
    if (load_f32(memory, height_key_) != contents) {
        store_f32(memory, height_key_, contents);
        request_repaint();
    }
}

}  // namespace skelvane::ui
