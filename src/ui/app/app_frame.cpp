#include "ui/app/app_frame.hpp"

#include <algorithm>
#include <functional>

#include "i18n/language_choice.hpp"
#include "ui/style/apply_theme.hpp"

namespace skelvane::ui::app {

void process_events(AppState& state, ImGuiContext& ctx) {
    // Every message is for a session tab, and a message whose session is in
    // no window is dropped (its session was closed).
    while (auto message = state.events.try_receive()) {
    }

    const config::Settings& look = state.effective_settings();
    // A NaN scale never equals the one applied, so it is installed again.
    if (!state.applied_theme || *state.applied_theme != look.theme || state.applied_ui_scale != look.ui_scale) {
        state.applied_theme = look.theme;
        state.applied_ui_scale = look.ui_scale;
    }
    // Each window has its own context: install there what it has not got yet.
    refresh_theme(ctx, look.theme, look.ui_scale);
    state.connected_count = 0;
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

void apply_request(AppState& state, WindowRequest request) {
    if (auto* new_window = std::get_if<requests::NewWindow>(&request)) {
        AppWindow& window = state.windows.emplace_back(state.next_window_number++, state.routes);
        window.initial_position = new_window->position;
        state.request_repaint(0);
    }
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
    promoted.native_window = std::move(root.native_window);
    promoted.number = 0;
    promoted.initial_position.reset();
    promoted.closed = promoted.ask_close = promoted.close_confirmed = false;
    root = std::move(promoted);
    return promoted_native;
}

}  // namespace

WindowChanges manage_windows(AppState& state, std::uint64_t drawn) {
    WindowChanges changes;
    for (WindowRequest& request : std::exchange(state.window_requests, {})) apply_request(state, std::move(request));

    if (std::ranges::any_of(state.windows, [](const AppWindow& w) { return w.closed; })) {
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
