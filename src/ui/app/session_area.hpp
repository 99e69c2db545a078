#pragma once
// The central area of a window whose active tab is a session: the session's
// bar at the top and, below it, its terminal, files or monitor view.
#include "ui/app/app_state.hpp"

namespace skelvane::ui::app {

// Draws into the window's central panel, which is current.
void draw_session_area(AppWindow& window, AppState& state, Session& session);

}  // namespace skelvane::ui::app
