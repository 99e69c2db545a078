#include "ui/app/app_frame.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <type_traits>
#include <vector>

#include "i18n/language_choice.hpp"
#include "ui/app/session_tabs.hpp"
#include "ui/sftp_view/transfers.hpp"
#include "ui/style/apply_theme.hpp"

namespace skelvane::ui::app {

namespace {

// Kind 18: files of another window's session staged for an upload into the
// target session.
void apply_cross_window_copy(AppState& state, AppWindow& source, session::events::CrossWindowCopy copy) {
    auto [target_window, target] = state.find_session(copy.target_session);
    if (!target) {
        notify(source.toasts, {i18n::tr("Сессия, в которую копировались файлы, уже закрыта"), true});
        return;
    }
    state.request_repaint(target_window->number);
    // Each staged copy goes up as an upload of the target's files view; the
    // uploads hold the staging folder until the last has reported.
    std::vector<std::filesystem::path> paths(copy.local_paths.begin(), copy.local_paths.end());
    upload_files(target->files, std::move(paths), std::move(copy.target_dir), target->files_tasks(state.session_ctx),
                 std::move(copy.staging_guard));
}

void apply_message(AppState& state, session::AppMessage message) {
    auto [window, session] = state.find_session(message.session_id);
    // Its session was closed, or the message is from an earlier connection.
    if (!session || message.generation != session->generation) return;
    state.request_repaint(window->number);
    if (std::holds_alternative<session::events::Unused17>(message.event)) return;
    if (auto* copy = std::get_if<session::events::CrossWindowCopy>(&message.event)) {
        apply_cross_window_copy(state, *window, std::move(*copy));
        return;
    }
    session->files.files_view_visible = window->active_tab == session->id && session->view == ViewMode::Files;
    if (auto notice = session->handle_event(std::move(message.event), state.session_ctx))
        notify(window->toasts, {std::move(notice->text), notice->error});
}

}  // namespace

void process_events(AppState& state, ImGuiContext& ctx) {
    while (auto message = state.events.try_receive()) {
        // With no window (shutting down) messages are only drained.
        if (!state.windows.empty()) apply_message(state, std::move(*message));
    }
    // Output left over from earlier frames goes on into the terminals.
    for (AppWindow& window : state.windows)
        for (Session& session : window.tabs)
            if (session.terminal.queued_bytes() > 0) session.feed_output(state.session_ctx);

    const config::Settings& look = state.effective_settings();
    // A NaN scale never equals the one applied, so it is installed again.
    if (!state.applied_theme || *state.applied_theme != look.theme || state.applied_ui_scale != look.ui_scale) {
        state.applied_theme = look.theme;
        state.applied_ui_scale = look.ui_scale;
    }
    // Each window has its own context: install there what it has not got yet.
    refresh_theme(ctx, look.theme, look.ui_scale);

    state.connected_count = 0;
    for (const AppWindow& window : state.windows)
        state.connected_count += std::ranges::count_if(window.tabs, &Session::connected);
}

i18n::Language effective_language(const AppState& state) {
    return i18n::effective_language(state.effective_settings().language, state.system_locale);
}

void draw_window(AppState& state, std::uint64_t number, WindowFrame frame) {
    AppWindow* window = state.window_by_number(number);
    if (!window) return;
    frame.is_last_window = state.windows.size() == 1;
    show_window(*window, state, frame);
}

namespace {

void send_text(AppState& state, const requests::SendText& request) {
    for (AppWindow& window : state.windows) {
        bool reached = false;
        for (Session& session : window.tabs) {
            const bool target = session.id == request.target;
            if (!target && !(request.to_all && session.connected())) continue;
            session.terminal.scroll_to_bottom();
            session.send_input(request.bytes);
            session.focus_terminal = target;
            reached = true;
        }
        if (reached) state.request_repaint(window.number);
    }
}

void apply_request(AppState& state, WindowRequest request) {
    std::visit(
        [&]<class Request>(Request& r) {
            if constexpr (std::is_same_v<Request, requests::NewWindow>) {
                AppWindow& window = state.windows.emplace_back(state.next_window_number++, state.routes);
                window.initial_position = r.position;
                if (r.session) add_session_tab(window, std::move(*r.session));
                state.request_repaint(0);
            } else if constexpr (std::is_same_v<Request, requests::UpdateHost>) {
                for (AppWindow& window : state.windows)
                    for (Session& session : window.tabs)
                        if (session.profile.id == r.profile.id) session.profile = r.profile;
            } else if constexpr (std::is_same_v<Request, requests::SetScrollback>) {
                for (AppWindow& window : state.windows)
                    for (Session& session : window.tabs) session.terminal.set_scrollback(r.lines);
            } else {
                send_text(state, r);
            }
        },
        request);
}

bool is_open(const AppWindow& window) { return !window.closed; }

// Moves the content of window P, the first open window after the root, into
// the root, which keeps its number and its OS window. Returns P's OS window,
// whose place and size the root takes.
NativeWindow* promote_into_root(AppState& state) {
    auto found = std::find_if(state.windows.begin() + 1, state.windows.end(), is_open);
    AppWindow promoted = std::move(*found);
    state.windows.erase(found);
    NativeWindow* promoted_native = promoted.native_window.get();
    if (state.settings_owner == promoted.number) state.settings_owner = 0;
    if (state.snippets_owner == promoted.number) state.snippets_owner = 0;

    AppWindow& root = state.windows.front();
    // The root's own sessions were closed with it; the promoted ones now
    // wake the root window.
    std::vector<Session> sessions = std::move(promoted.tabs);
    const std::optional<std::uint64_t> active = promoted.active_tab;
    promoted.tabs.clear();
    promoted.native_window = std::move(root.native_window);
    promoted.number = 0;
    promoted.initial_position.reset();
    promoted.closed = promoted.ask_close = promoted.close_confirmed = false;
    root = std::move(promoted);
    for (Session& session : sessions) add_session_tab(root, std::move(session));
    root.active_tab = active;
    return promoted_native;
}

}  // namespace

WindowChanges manage_windows(AppState& state, std::uint64_t drawn) {
    WindowChanges changes;
    for (WindowRequest& request : std::exchange(state.window_requests, {})) apply_request(state, std::move(request));

    if (std::ranges::any_of(state.windows, [](const AppWindow& w) { return w.closed; })) {
        for (AppWindow& window : state.windows)
            if (window.closed) close_window_sessions(window, state.session_ctx);
        AppWindow& root = state.windows.front();
        if (root.closed) {
            if (std::none_of(state.windows.begin() + 1, state.windows.end(), is_open)) {
                changes.end_program = true;
                root.closed = false;
            } else {
                changes.promoted_from = promote_into_root(state);
            }
        }
        state.windows.erase(std::remove_if(state.windows.begin() + 1, state.windows.end(), std::not_fn(is_open)),
                            state.windows.end());
        if (!state.window_by_number(state.settings_owner)) state.settings_owner = 0;
        if (!state.window_by_number(state.snippets_owner)) state.snippets_owner = 0;
        state.request_repaint(0);
    }

    save_settings_when_due(state, drawn);

    if (!state.notices.empty()) {
        AppWindow* window = state.window_by_number(drawn);
        if (!window) window = &state.windows.front();
        for (AppNotice& notice : std::exchange(state.notices, {})) notify(window->toasts, std::move(notice));
        state.request_repaint(window->number);
    }
    return changes;
}

}  // namespace skelvane::ui::app
