#pragma once
// One native window of the program: its session tabs, the texts of its home
// screen, its notifications and the flags of its close handling. Every
// window is one record in AppState's window list; the root window has the
// number 0, and numbers are never reused within a run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/uuid.hpp"
#include "session/event_sink.hpp"
#include "ui/app/ui_thread_bound.hpp"
#include "ui/home/host_dialog.hpp"
#include "ui/home/host_list.hpp"
#include "ui/notifications/notifications.hpp"
#include "ui/palette/command_palette.hpp"
#include "ui/session/session.hpp"

namespace skelvane::ui {
class NativeWindow;
}

namespace skelvane::ui::app {

struct AppWindow {
    AppWindow(std::uint64_t number, std::shared_ptr<session::RepaintRoutes> routes);

    // The session whose tab is shown; none shows the hosts tab.
    std::optional<std::uint64_t> active_tab;
    // The session waiting for the "Закрыть сессию?" confirmation.
    std::optional<std::uint64_t> close_session_request;
    // The command palette; closed until Ctrl+Shift+K.
    PaletteState palette;
    // The session tabs in tab order.
    std::vector<Session> tabs;
    std::string host_search;
    std::string quick_connect;
    ToastList toasts;
    std::string snippet_search;
    bool snippet_to_all = false;
    // The open host editor.
    std::optional<home::HostDialog> host_dialog;
    // The OS window, once the window system has shown it.
    UiThreadBound<NativeWindow*> native_window;
    std::shared_ptr<session::RepaintRoutes> repaint_routes;
    std::uint64_t number = 0;
    // Where the native window is created, in screen points.
    std::optional<ImVec2> initial_position;
    // The host waiting for the delete confirmation.
    std::optional<Uuid> pending_delete;
    bool scroll_to_active_tab = false;
    bool ask_close = false;
    bool close_confirmed = false;
    bool close_requested = false;
    bool closed = false;

    // The home screen's grouping of the hosts, kept from frame to frame.
    home::HostListCache host_list_cache;

    Session* find_tab(std::uint64_t session_id);
    const Session* find_tab(std::uint64_t session_id) const;
};

// "Skelvane" for the root window, "Skelvane {number + 1}" for the others.
std::string window_title(std::uint64_t number);

// GUI ids of a window: "window", its number and a salt, so that two windows
// never share one.
ImGuiID window_gui_id(std::uint64_t number, std::string_view salt);

}  // namespace skelvane::ui::app
