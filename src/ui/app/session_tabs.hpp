#pragma once
// Sessions entering and leaving a window's tabs, with the repaint routes
// that let their background tasks wake the window that shows them.
#include <cstdint>
#include <optional>

#include <imgui.h>

#include "session/session_context.hpp"
#include "ui/app/app_state.hpp"

namespace skelvane::ui::app {

// Appends the session as the active tab; its tasks now wake this window.
void add_session_tab(AppWindow& window, Session session);

// A new session of the host, connected and added as the active tab.
void open_session_tab(AppWindow& window, AppState& state, const config::HostProfile& profile, ViewMode view);

// Removes the tab (still connected) and its route; the tab to its left, or
// the new first one, becomes active when it was. None when no tab has it.
std::optional<Session> take_session(AppWindow& window, std::uint64_t session_id);

// Takes the session out of the window and queues a new window for it, at
// the window's outer position plus `offset`, or 32 points right of and
// below it without one.
void move_session_to_new_window(AppWindow& window, AppState& state, std::uint64_t session_id,
                                std::optional<ImVec2> outer_position, std::optional<ImVec2> offset);

// Closes every session of the window and drops its tabs.
void close_window_sessions(AppWindow& window, const session::SessionContext& ctx);

// A running transfer or an editor with unsaved text: closing the session
// would lose work, so it asks first.
bool session_busy(const Session& session);
bool window_busy(const AppWindow& window);

}  // namespace skelvane::ui::app
