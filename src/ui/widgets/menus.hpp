#pragma once
// Check boxes, pop-ups, menus and combo boxes in the interface's metrics,
// which the toolkit's own style has no place for: an inner margin of 8 in
// menus and pop-ups, a check box of 16 with a mark of 9, combo lists at most
// 320 high. Close them with the toolkit's EndPopup, EndMenu and EndCombo.
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/response.hpp"

namespace skelvane::ui {

inline constexpr float MENU_MARGIN = 8.0f;
inline constexpr float CHECKBOX_ICON = 16.0f;
inline constexpr float CHECKBOX_MARK = 9.0f;
inline constexpr float COMBO_LIST_MAX_HEIGHT = 320.0f;
// The smallest interactive widget.
inline constexpr float INTERACT_WIDTH = 36.0f;
inline constexpr float INTERACT_HEIGHT = 28.0f;

// The box, then the label; a click flips `value` (changed is set then). The
// label doubles as the id, with the toolkit's "##" convention.
Response checkbox(std::string_view label, bool& value);

// Pop-ups and combo lists opened here close on Escape (close_popup_on_escape).
bool begin_popup(const char* id, ImGuiWindowFlags flags = 0);
bool begin_popup_context_item(const char* id = nullptr);
bool begin_menu(const char* label);
bool begin_combo(const char* label, const char* preview);
// Called inside an open pop-up: Escape closes it when no pop-up of its own
// is open above it, as a click outside would.
void close_popup_on_escape();

// A pop-up opened by a button drops down from it: under the button with the
// left edges aligned, or the right edges when it would leave the window
// that way, and above the button when there is no room below. Call it just
// before beginning the pop-up `popup`, every frame.
void place_dropdown(ImGuiID popup, const ImRect& button);
// A menu (begin_popup) dropping down from `button`.
bool begin_dropdown_menu(const char* id, const ImRect& button);

}  // namespace skelvane::ui
