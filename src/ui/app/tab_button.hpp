#pragma once
// One tab of a window's tab bar: the hosts tab, or a session tab with its
// status dot and close button that can be dragged along the bar to reorder
// it or out of the bar to tear it off into a new window.
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/style/color.hpp"

namespace skelvane::ui::app {

inline constexpr float TAB_HEIGHT = 32.0f;
// How far above or below its row a dragged tab may be and still stay in the
// bar (only reordering).
inline constexpr float TAB_TEAR_OFF_DISTANCE = 40.0f;

// The visible part of the session tab strip, in screen points.
struct TabStripBounds {
    float left = 0.0f;
    float right = 0.0f;
};

struct TabSpec {
    ImGuiID id = 0;
    std::string_view label;
    std::optional<std::string_view> tooltip = {};
    bool selected = false;
    std::optional<Rgba> dot = {};
    // Session tabs only (they have a close button and a context menu):
    // whether they may be torn off the bar.
    std::optional<bool> draggable = {};
    TabStripBounds strip = {};
};

struct TabResponse {
    bool reordering = false;      // dragged along the bar
    float drag_centre_x = 0.0f;   // the dragged tab's horizontal centre
    bool dropped_outside = false;  // a drag ended off the bar
    ImVec2 drop_offset{};          // pointer minus the grab offset, then
    ImRect rect;
    bool clicked = false;
    bool close_clicked = false;
    bool move_to_new_window = false;
};

// The tab's width for a label: label + 24, + 16 with a dot, + 22 with a
// close button.
float tab_width(float label_width, bool dot, bool close_button);

TabResponse tab_button(const TabSpec& tab);

}  // namespace skelvane::ui::app
