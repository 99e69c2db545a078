#pragma once
// One frame of one window: its shortcuts and close handling, the tab bar at
// the top (the application's icon and name, the hosts tab, one tab per
// session, the settings button) and the central area below it (the home
// screen or the active session), then the window's dialogs and
// notifications. Draws into the current toolkit context, which belongs to
// the window.
#include <optional>
#include <span>
#include <string>

#include <imgui.h>

#include "ui/app/app_state.hpp"

namespace skelvane::ui::app {

struct WindowFrame {
    // The user asked the OS to close this window since its last frame.
    bool os_close_requested = false;
    // The application has no other window.
    bool is_last_window = true;
    // The native window's outer position on the screen, when known.
    std::optional<ImVec2> outer_position = {};
    // Local files other programs dropped onto the window since its last frame.
    std::span<const std::string> dropped_files = {};
};

// Height of the tab bar: the tabs and its margins of 7 points.
inline constexpr float TAB_BAR_HEIGHT = 46.0f;
// Where a new window opens relative to the one it came from.
inline constexpr float NEW_WINDOW_OFFSET = 32.0f;

void show_window(AppWindow& window, AppState& state, const WindowFrame& frame);

// A close request of the window (from the OS or its confirmation): closes it
// at once without unfinished work, else asks first (ask_close) unless the
// user has confirmed already. A request while the question shows is ignored.
void handle_close_request(AppWindow& window, bool unfinished_work);

// The window's active tab is a connected session showing its files in a
// folder of an open SFTP channel: the one place files dropped onto the
// window can go.
bool takes_file_drops(const AppWindow& window);

// A title shown whole up to 26 characters, else cut to 25 and "…".
std::string tab_label(std::string_view title);

}  // namespace skelvane::ui::app
