#pragma once
// Dragging local files out of the program's windows into other programs
// (file managers, other windows of the program) over XDND, on the window
// toolkit's own X connection.
//
// The drag never blocks: the toolkit keeps its pointer grab from the press
// that began the drag, hands every raw X event of its connection to
// handle_event(), and the event loop calls step() at each turn. A helper
// window owns the XdndSelection and answers the target's requests with a
// text/uri-list of the files; only the copy action is offered; Escape
// cancels.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/error.hpp"

namespace skelvane::platform {

class XdndDrag {
public:
    virtual ~XdndDrag() = default;

    // `display` is the toolkit's Display*, `window` its window the press
    // was made in. Fails without files or when the selection cannot be
    // owned.
    static Result<std::unique_ptr<XdndDrag>> start(void* display, unsigned long window,
                                                   std::vector<std::filesystem::path> files);

    // One raw XEvent* read from the display; events of no interest are
    // ignored.
    virtual void handle_event(const void* xevent) = 0;
    // Follows the pointer and ends waits that took too long.
    virtual void step() = 0;
    virtual bool done() const = 0;
    // The target took the files.
    virtual bool delivered() const = 0;
};

// A target's report about a drag over one of the toolkit's windows, read
// from a raw XEvent*: it began (XdndEnter) or ended (XdndLeave, XdndDrop).
struct DropHover {
    unsigned long window = 0;
    bool hovering = false;
};
std::optional<DropHover> drop_hover_change(const void* xevent);

}  // namespace skelvane::platform
