#include "ui/app/session_area.hpp"

namespace skelvane::ui::app {

void draw_session_area(AppWindow&, AppState&, Session&) {
    // The session's bar and its three views draw here.
}

}  // namespace skelvane::ui::app
