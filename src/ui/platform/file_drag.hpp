#pragma once
// Files dragged out of the program's windows into other programs, and what
// the window system learns about drags from other programs over its
// windows. Both read the raw events of SDL's X connection (SDL_SYSWMEVENT);
// without X11 (another video driver) a drag cannot start and no hover is
// seen.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/error.hpp"

namespace skelvane::platform {
class XdndDrag;
}

namespace skelvane::ui {

class NativeWindow;

// Asks SDL for the raw events of its X connection; false without X11.
bool enable_raw_window_events();

// The X window a drag from another program began (true) or ended (false)
// hovering over, read from a raw event. Absent for every other event.
struct RawDropHover {
    unsigned long x11_window = 0;
    bool hovering = false;
};
std::optional<RawDropHover> raw_drop_hover(const SDL_Event& event);
// The X window of an SDL window; 0 without X11.
unsigned long x11_window_of(SDL_Window* window);

// At most one drag of files out of the windows at a time.
class FileDragOut {
public:
    FileDragOut();
    ~FileDragOut();
    FileDragOut(const FileDragOut&) = delete;
    FileDragOut& operator=(const FileDragOut&) = delete;

    // The pointer button pressed in `from` is still held: from now on the
    // files go where it is released. The drag goes on while the event loop
    // turns; starting one while another runs fails.
    Status start(NativeWindow& from, std::vector<std::filesystem::path> files);
    bool active() const { return drag_ != nullptr; }
    // A drag ran and the button it was made with is still held.
    bool awaiting_release() const { return from_window_ != 0; }
    // Each raw event of the event loop's turn.
    void handle_event(const SDL_Event& event);
    // After the turn's events: follows the pointer; once the drag has ended
    // and the button is up, the window it began in gets the release it may
    // have missed.
    void step();
    // Ends a running drag at once, before the display connection closes.
    void abandon();

private:
    std::unique_ptr<platform::XdndDrag> drag_;
    Uint32 from_window_ = 0;
};

// After a drag that took the pointer out of `window`: when the primary
// button is up but the window still counts it as held, the window is told
// of its release where the pointer now is.
void release_stuck_drag(Uint32 window_id);

}  // namespace skelvane::ui
