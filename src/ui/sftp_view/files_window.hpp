#pragma once
// What the native window that draws a files tab offers it in one frame:
// the files other programs dropped onto the window, whether a drag of
// theirs hovers over it, and a drag of local files out of it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace skelvane::ui {

struct FilesWindow {
    // Local paths, in the drops that completed since the window's last frame.
    std::vector<std::string> dropped;
    bool drop_hovering = false;
    // Absent when the window has no native handle. Hands the files to the
    // operating system's drag while the pointer button pressed in the window
    // is held; the drag goes on after the call returns.
    std::function<Status(std::vector<std::filesystem::path>)> start_drag;
};

}  // namespace skelvane::ui
