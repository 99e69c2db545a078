#include "ui/widgets/typed_text.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace skelvane::ui {

std::string take_typed_text() {
    ImGuiIO& io = ImGui::GetIO();
    std::string text;
    for (ImWchar c : io.InputQueueCharacters) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, static_cast<unsigned int>(c));
        text += utf8;
    }
    io.InputQueueCharacters.resize(0);
    return text;
}

}  // namespace skelvane::ui
