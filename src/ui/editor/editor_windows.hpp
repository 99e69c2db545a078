#pragma once
// The floating windows of a session's editor documents, drawn every frame
// inside the application window that shows the session.
#include <cstdint>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/editor/editor_docs.hpp"

namespace skelvane::ui {

inline const ImVec2 EDITOR_WINDOW_SIZE{820.0f, 560.0f};

struct EditorWindowsContext {
    std::uint64_t session_id = 0;
    // The session's host label, in every title.
    std::string_view host;
    // Where new windows first appear: the centre of the application window.
    ImVec2 centre;
    // The terminal's font size, also the editor's.
    float font_size = 14.0f;
    EditorRemote remote;
};

// One window per open document, titled "{* }{file} — {host}": a toolbar
// (save, reload), the conflict bar, the last save error, the question about
// unsaved changes and the code editor. Ctrl+S saves the document whose
// window has the focus. Closed documents are dropped afterwards, and the
// documents asked to reload are loaded again as new ones.
void show_editor_windows(std::vector<EditorDoc>& docs, const EditorWindowsContext& context);

}  // namespace skelvane::ui
