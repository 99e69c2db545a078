#pragma once
// The active session tab of a window: the session bar (view switcher,
// connection status, buttons) over the view the tab shows, with the
// terminal's search bar and the overlay shown while connecting.
#include <string>

#include "session/session_context.hpp"
#include "ui/session/session.hpp"

namespace skelvane::ui {

// One row at the cursor. Starts and stops the session's work as the user asks.
void session_bar(Session& session, const session::SessionContext& ctx);

struct ViewHostOutput {
    // The terminal's font zoom request: 1 none, 0 back to the default, else a factor.
    float zoom = 1.0f;
};

// Fills the space left in the current window with the session's view.
ViewHostOutput session_view(Session& session, const session::SessionContext& ctx);

// The session tab's context menu entry; true when chosen.
bool move_to_new_window_item();

}  // namespace skelvane::ui
