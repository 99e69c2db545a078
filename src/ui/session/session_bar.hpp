#pragma once
// The active session tab of a window: the session bar (view switcher,
// connection status, buttons) over the view the tab shows, with the
// terminal's search bar and the overlay shown while connecting.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "config/snippets.hpp"
#include "session/session_context.hpp"
#include "ui/session/session.hpp"
#include "ui/sftp_view/files_window.hpp"
#include "ui/snippets/snippet_picker.hpp"

namespace skelvane::ui {

// What the snippets button of the bar shows; the search text and the
// "to all sessions" choice belong to the window.
struct SnippetSource {
    std::span<const config::Snippet> snippets;
    std::string* search = nullptr;
    bool* to_all = nullptr;
    std::size_t connected_sessions = 0;
};

// One row at the cursor. Starts and stops the session's work as the user
// asks; a snippet picked from its pop-up is returned for the window to send.
// Without `snippets` the bar has no snippets button.
std::optional<snippets::SnippetPick> session_bar(Session& session, const session::SessionContext& ctx,
                                                 const SnippetSource* snippets = nullptr);

struct ViewHostOutput {
    // The terminal's font zoom request: 1 none, 0 back to the default, else a factor.
    float zoom = 1.0f;
    // For the window's toasts.
    std::optional<Notice> notice;
    // The file view's sort and layout, when the user changed them.
    std::optional<config::Settings> files_settings;
};

// Fills the space left in the current window with the session's view.
// `window`: what the native window offers the files view, when there is one.
ViewHostOutput session_view(Session& session, const session::SessionContext& ctx,
                            const FilesWindow* window = nullptr);

// The session tab's context menu entry; true when chosen.
bool move_to_new_window_item();

}  // namespace skelvane::ui
