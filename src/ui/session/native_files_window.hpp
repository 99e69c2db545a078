#pragma once
// What a native window offers the files tab it draws: its drops, the hover
// of other programs' drags, and drags of files out of it.
#include "ui/platform/native_window.hpp"
#include "ui/sftp_view/files_window.hpp"

namespace skelvane::ui {

// Borrows `window` for the frame. Without the platform's drag (no X11) the
// window offers none.
inline FilesWindow files_window_of(NativeWindow& window) {
    FilesWindow offered{window.dropped_files(), window.drop_hovering(), {}};
    if (window.can_drag_files())
        offered.start_drag = [&window](std::vector<std::filesystem::path> files) {
            return window.start_file_drag(std::move(files));
        };
    return offered;
}

}  // namespace skelvane::ui
