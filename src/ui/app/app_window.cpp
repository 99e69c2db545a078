/*
 * Gives a window record its start values and answers lookups by session id, window title and GUI
 * id from the values passed in or held by the window.
 */
#include "ui/app/app_window.hpp"

#include <utility>

#include <string_view>

#include <imgui_internal.h>

namespace skelvane::ui::app {

AppWindow::AppWindow(std::uint64_t number, std::shared_ptr<session::RepaintRoutes> routes)
    : repaint_routes(std::move(routes)), number(number) {}

Session* AppWindow::find_tab(std::uint64_t session_id) {
    return const_cast<Session*>(std::as_const(*this).find_tab(session_id));
}

const Session* AppWindow::find_tab(std::uint64_t session_id) const {
    for (const Session& session : tabs)
        if (session.id == session_id) return &session;
    return nullptr;
}

std::string window_title(std::uint64_t number) {
    return number == 0 ? std::string("Skelvane") : "Skelvane " + std::to_string(number + 1);
}

// The hash of the window's key, such as "window3", seeds the hash of the salt, so the id depends
// on both and not on ImGui's id stack.
ImGuiID window_gui_id(std::uint64_t number, std::string_view salt) {
    const std::string key = "window" + std::to_string(number);
    const ImGuiID window = ImHashStr(key.data(), key.size());
    return ImHashStr(salt.data(), salt.size(), window);
}

}  // namespace skelvane::ui::app
