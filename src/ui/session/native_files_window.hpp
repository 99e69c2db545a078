#pragma once
// What a native window offers the files tab it draws: its drops, the hover
// of other programs' drags, and drags of files out of it.
#include "ui/platform/native_window.hpp"
#include "ui/sftp_view/files_window.hpp"

namespace skelvane::ui {

// Borrows `window` for the frame.
inline FilesWindow files_window_of(NativeWindow& window) {
    return {window.dropped_files(), window.drop_hovering(),
            [&window](std::vector<std::filesystem::path> files) { return window.start_file_drag(std::move(files)); }};
}

}  // namespace skelvane::ui
