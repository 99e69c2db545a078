#pragma once
// The application's work in every frame of a window: applying the events of
// background tasks, installing the look of the effective settings, drawing
// the window, then applying what the frame queued (window requests, closed
// windows, the delayed settings save, late notices).
#include <cstdint>

#include <imgui.h>

#include "ui/app/app_state.hpp"
#include "ui/app/window_ui.hpp"

namespace skelvane::ui::app {

// Drains the application's event channel, applying each message to its
// session (messages of closed sessions and of earlier connections are
// dropped), then installs the effective theme into this window's context
// and counts the connected sessions.
void process_events(AppState& state, ImGuiContext& ctx);

// The language the effective settings ask for.
i18n::Language effective_language(const AppState& state);

// Draws the window with that number; nothing when there is none.
void draw_window(AppState& state, std::uint64_t number, WindowFrame frame);

// After the drawing of window `drawn`: applies the queued window requests,
// removes closed windows (promoting another window into the root when the
// root closes while others are open), saves the settings when due and hands
// the notices queued meanwhile to window `drawn`.
struct WindowChanges {
    // The last window was closed: the program ends.
    bool end_program = false;
    // The root window took over the content of this window's OS window,
    // which it should also take the place and size of.
    NativeWindow* promoted_from = nullptr;
};
WindowChanges manage_windows(AppState& state, std::uint64_t drawn);

}  // namespace skelvane::ui::app
