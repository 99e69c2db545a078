#pragma once
// What the user did with a widget in this frame.
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace skelvane::ui {

struct Response {
    ImGuiID id = 0;
    ImRect rect;
    // Inside the visible part of its window; invisible items sense nothing.
    bool visible = false;
    bool enabled = true;
    bool hovered = false;
    // The primary button went down on it and is still down (dragging).
    bool held = false;
    // Clicked with the primary button, or activated from the keyboard.
    bool clicked = false;
    bool focused = false;
    bool changed = false;
};

enum class Sense { Hover, Click, Drag };

// Takes `size` at the cursor and senses it.
Response allocate(ImGuiID id, ImVec2 size, Sense sense);
// Senses an already laid-out rectangle.
Response sense_rect(ImGuiID id, const ImRect& rect, Sense sense);

// Shown while the response is hovered.
void attach_tooltip(const Response& response, std::string_view text);
// A tooltip at the pointer in this frame: a margin around its text, and
// kept a few points inside the window.
void show_tooltip(std::string_view text);

bool area_enabled();

}  // namespace skelvane::ui
