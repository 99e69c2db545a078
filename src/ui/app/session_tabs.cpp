/*
 * Moves sessions in and out of a window's tab list and keeps the repaint routes and the active tab
 * in step with it. A new session gets its route, connects and is appended; one that changes
 * windows is taken out still connected and travels inside a queued request. Closing a window's
 * sessions ends them first and then drops routes and tabs together.
 */
#include "ui/app/session_tabs.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "ui/app/window_ui.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui::app {

// The steps that read `session` come before push_back, which moves it away.
void add_session_tab(AppWindow& window, Session session) {
    window.repaint_routes->set(session.id, session::WindowId{window.number});
    session.focus_terminal = session.view == ViewMode::Terminal;
    window.active_tab = session.id;
    window.tabs.push_back(std::move(session));
    window.scroll_to_active_tab = true;
}

void open_session_tab(AppWindow& window, AppState& state, const config::HostProfile& profile, ViewMode view) {
    Session session(state.next_session_id++, profile, view, state.settings);
    // The route first: the connection's first events must wake this window.
    window.repaint_routes->set(session.id, session::WindowId{window.number});
    session.connect(state.session_ctx);
    add_session_tab(window, std::move(session));
}

std::optional<Session> take_session(AppWindow& window, std::uint64_t session_id) {
    auto found = std::ranges::find(window.tabs, session_id, &Session::id);
    if (found == window.tabs.end()) return std::nullopt;
    // The index is taken before the erase, which invalidates the iterator.
    const auto index = static_cast<std::size_t>(found - window.tabs.begin());
    Session session = std::move(*found);
    window.tabs.erase(found);
    window.repaint_routes->erase(session_id);
    if (window.active_tab == session_id) {
        if (window.tabs.empty()) {
            window.active_tab.reset();
        } else {
            // The list has already shrunk: taking the tab at index 2 shows index 1, and taking
            // index 0 shows the tab that slid into its place.
            window.active_tab = window.tabs[index == 0 ? 0 : index - 1].id;
        }
    }
    // A confirmation still pending for this session would name a tab the window no longer has.
    if (window.close_session_request == session_id) window.close_session_request.reset();
    return session;
}

void move_session_to_new_window(AppWindow& window, AppState& state, std::uint64_t session_id,
                                std::optional<ImVec2> outer_position, std::optional<ImVec2> offset) {
    std::optional<Session> session = take_session(window, session_id);
    if (!session) return;
    std::optional<ImVec2> position;
    // Without a known outer position the request carries none, even when an offset was given.
    if (outer_position)
        position = *outer_position + offset.value_or(ImVec2(NEW_WINDOW_OFFSET, NEW_WINDOW_OFFSET));
    state.window_requests.emplace_back(requests::NewWindow{std::move(session), position});
}

void close_window_sessions(AppWindow& window, const session::SessionContext& ctx) {
    for (Session& session : window.tabs) session.close(ctx);
    // The routes are found through the ids of the tabs, so the list is cleared after this loop.
    for (const Session& session : window.tabs) window.repaint_routes->erase(session.id);
    window.tabs.clear();
    window.active_tab.reset();
}

bool session_busy(const Session& session) {
    return std::ranges::any_of(session.editors, &EditorDoc::dirty) || has_running_transfers(session.files);
}

bool window_busy(const AppWindow& window) { return std::ranges::any_of(window.tabs, session_busy); }

}  // namespace skelvane::ui::app
