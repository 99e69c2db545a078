#pragma once
// The state that every window of the program shares, behind one mutex (see
// App): the runtime, the configuration and its files, the windows and what
// is queued between them. Only the UI thread touches it, while it holds the
// mutex; background tasks share with it only the event channel and the
// repaint routes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

#include "config/config_dir.hpp"
#include "config/hosts.hpp"
#include "config/settings.hpp"
#include "config/snippets.hpp"
#include "i18n/i18n.hpp"
#include "runtime/io_runtime.hpp"
#include "secrets/store_choice.hpp"
#include "session/session_context.hpp"
#include "ui/app/app_window.hpp"
#include "ui/notifications/notifications.hpp"
#include "ui/snippets/snippets_manager.hpp"

namespace skelvane::ui::app {

using Clock = std::chrono::steady_clock;

// Asks for another frame of a window (by number), now or after a delay; any
// thread. A number no window has wakes none.
using WakeFn = std::function<void(std::uint64_t window, std::chrono::milliseconds after)>;

// Requests that change several windows at once, applied in queue order at
// the end of the drawing of a window (manage_windows).
namespace requests {
struct NewWindow {
    std::optional<Session> session;  // moved into the new window
    std::optional<ImVec2> position;  // outer position of the new window
};
struct UpdateHost {
    config::HostProfile profile;
};
struct SetScrollback {
    std::uint64_t lines = 0;
};
struct SendText {
    std::string bytes;
    std::uint64_t target = 0;
    bool to_all = false;
};
}  // namespace requests
using WindowRequest =
    std::variant<requests::NewWindow, requests::UpdateHost, requests::SetScrollback, requests::SendText>;

struct AppState {
    std::unique_ptr<runtime::IoRuntime> runtime;
    session::SessionContext session_ctx;
    std::filesystem::path config_folder;
    std::vector<config::HostProfile> hosts;
    // The applied settings.
    config::Settings settings;
    std::string system_locale;
    std::vector<config::Snippet> snippets;
    // Notices of code that has no window at hand; the window being drawn
    // takes them.
    std::vector<AppNotice> notices;
    std::vector<WindowRequest> window_requests;
    // The settings dialog's working copy, while it is open.
    std::optional<config::Settings> settings_edit;
    // The snippets manager's working copy, while it is open.
    std::optional<snippets::SnippetsEdit> snippets_edit;
    // Theme and scale installed last; no theme until the first frame.
    std::optional<std::string> applied_theme;
    float applied_ui_scale = 1.0f;
    // The last change of the settings made outside the settings dialog, which
    // the delayed save waits on.
    std::optional<Clock::time_point> settings_changed_at;
    std::uint64_t settings_owner = 0;
    std::uint64_t next_session_id = 1;
    std::uint64_t snippets_owner = 0;
    std::uint64_t connected_count = 0;
    i18n::Language applied_language = i18n::Language::English;
    session::AppReceiver events;
    // Never empty; the first is the root window.
    std::vector<AppWindow> windows;
    std::shared_ptr<session::RepaintRoutes> routes;
    std::uint64_t next_window_number = 1;

    // Grows with every change of `hosts` (the home screen's cache key).
    std::uint64_t hosts_revision = 0;
    WakeFn wake;

    // The settings dialog's working copy while it is open, else the applied
    // settings: what the interface shows.
    const config::Settings& effective_settings() const { return settings_edit ? *settings_edit : settings; }
    AppWindow* window_by_number(std::uint64_t number);
    // The window that holds the session, and the session; windows in list
    // order, tabs in tab order.
    std::pair<AppWindow*, Session*> find_session(std::uint64_t session_id);
    void request_repaint(std::uint64_t window, std::chrono::milliseconds after = {}) const {
        if (wake) wake(window, after);
    }
};

// Everything start-up takes from outside, so that tests can stand in for
// the system's folders and credential store.
struct StartServices {
    std::string locale;
    std::function<config::ConfigFolder()> config_folder;
    std::function<secrets::ChosenStore()> secret_store;
    // known_hosts, given the configuration folder (used without a home folder).
    std::function<std::filesystem::path(const std::filesystem::path&)> known_hosts;
    // Installs the fonts of the interface language, before the first frame.
    std::function<void(i18n::Language)> install_fonts;
    // Wakes a window; background tasks reach it through the repaint routes.
    WakeFn wake;
    // The thread counts of the I/O runtime.
    int io_threads = runtime::kIoThreads;
};

// The services of the real program: the environment, the per-user folders,
// the system credential store.
StartServices system_start_services(std::function<void(i18n::Language)> install_fonts, WakeFn wake);

// Builds the state in the fixed order of start-up; problems on the way
// become error notifications of the root window, in that order. Fails only
// when the I/O runtime cannot start.
Result<std::unique_ptr<AppState>> create_app_state(StartServices services);

// Queues a notice for the window being drawn; an error is also logged.
void queue_notice(AppState& state, AppNotice notice);

// Save the hosts or the settings; a failure becomes an error notice and
// nothing in memory changes.
void persist_hosts(AppState& state);
void persist_settings(AppState& state);

// Records a change of `settings` made outside the settings dialog (the
// caller has written it, and into `settings_edit` when that is open); the
// settings are saved once 600 ms have passed since the last such change.
void mark_settings_changed(AppState& state, Clock::time_point now = Clock::now());
inline constexpr std::chrono::milliseconds SETTINGS_SAVE_DELAY{600};
// Saves when the delay has passed; otherwise asks window `window` for a
// frame shortly after it ends.
void save_settings_when_due(AppState& state, std::uint64_t window, Clock::time_point now = Clock::now());

// The home screen's import of ~/.ssh/config into the saved hosts.
void import_ssh_hosts(AppState& state);

// Opens the settings dialog in the window, moving it there with its working
// copy when another window shows it.
void open_settings_dialog(AppState& state, std::uint64_t window);

}  // namespace skelvane::ui::app
