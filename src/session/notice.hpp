#pragma once
// What applying an event or drawing a view may have to tell the user: one
// notification of the window that shows the session.
#include <string>

namespace skelvane::session {

struct Notice {
    std::string text;
    bool error = false;
    bool operator==(const Notice&) const = default;
};

}  // namespace skelvane::session
