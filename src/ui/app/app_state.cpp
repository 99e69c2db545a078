/*
 * Builds the application state at start-up and later writes changed hosts and settings to disk.
 * Start-up runs in a fixed order, because the settings need the configuration folder, the language
 * needs the settings, and the sessions' context needs all of them. Failed saves are not returned
 * to the caller but queued as notices, which manage_windows() shows in a window. The settings are
 * held twice, in AppState and in session_ctx, so code that changes the first must go through a
 * function here that refreshes the second.
 */
#include "ui/app/app_state.hpp"

#include <imgui.h>

#include <string>
#include <string_view>

#include "config/config_files.hpp"
#include "core/log.hpp"
#include "i18n/language_choice.hpp"
#include "platform/files.hpp"
#include "platform/locale.hpp"
#include "ssh/known_hosts.hpp"
#include "ssh_config/import.hpp"

namespace skelvane::ui::app {

// Also finds windows marked closed but not yet removed, so callers that care must check the flag.
// The pointer leads into the list: do not keep it while windows are added or erased.
AppWindow* AppState::window_by_number(std::uint64_t number) {
    for (AppWindow& window : windows)
        if (window.number == number) return &window;
    return nullptr;
}

// Both pointers are set or both are null, so testing the session is enough.
std::pair<AppWindow*, Session*> AppState::find_session(std::uint64_t session_id) {
    for (AppWindow& window : windows)
        if (Session* session = window.find_tab(session_id)) return {&window, session};
    return {nullptr, nullptr};
}

StartServices system_start_services(std::function<void(i18n::Language)> install_fonts, WakeFn wake) {
    return {
        .locale = platform::system_locale(),
        .config_folder = config::choose_config_folder,
        .secret_store = [] { return secrets::choose_secret_store(); },
        .known_hosts = ssh::known_hosts_path_or,
        .install_fonts = std::move(install_fonts),
        .wake = std::move(wake),
    };
}

Result<std::unique_ptr<AppState>> create_app_state(StartServices services) {
    auto state = std::make_unique<AppState>();
    state->system_locale = std::move(services.locale);
    state->wake = std::move(services.wake);

    // The only failure that ends start-up. Problems with the files below become toasts, and the
    // state takes whatever value the loader returned.
    auto runtime = runtime::IoRuntime::start(services.io_threads);
    if (!runtime) return std::unexpected(std::move(runtime.error()).context("I/O runtime"));
    state->runtime = std::move(*runtime);

    auto [events_tx, events] = runtime::make_channel<session::AppMessage>();
    state->events = std::move(events);
    state->routes = std::make_shared<session::RepaintRoutes>();
    // Must stay the first entry: the root is reached through windows.front() elsewhere.
    state->windows.emplace_back(0, state->routes);
    AppWindow& root = state->windows.front();

    config::ConfigFolder folder = services.config_folder();
    state->config_folder = std::move(folder.path);
    secrets::ChosenStore secrets = services.secret_store();
    std::filesystem::path known_hosts = services.known_hosts(state->config_folder);

    auto settings = config::load_settings(state->config_folder);
    state->settings = std::move(settings.value);
    // Recording the language here spares the first before_frames() a second font build for the
    // same language.
    state->applied_language = i18n::effective_language(state->settings.language, state->system_locale);
    i18n::set_current_language(state->applied_language);
    if (services.install_fonts) services.install_fonts(state->applied_language);

    for (std::optional<std::string>* notice : {&folder.notice, &secrets.notice, &settings.message})
        if (*notice) notify(root.toasts, {std::move(**notice), true});

    auto snippets = config::load_snippets(state->config_folder);
    state->snippets = std::move(snippets.value);
    if (snippets.message) notify(root.toasts, {std::move(*snippets.message), true});
    auto hosts = config::load_hosts(state->config_folder);
    state->hosts = std::move(hosts.value);
    if (hosts.message) notify(root.toasts, {std::move(*hosts.message), true});

    // The repaint function gets its own copy, so it does not depend on the AppState. The empty
    // delay it passes means at once.
    auto wake = state->wake;
    state->session_ctx.executor = state->runtime->executor();
    state->session_ctx.events_tx = std::move(events_tx);
    state->session_ctx.repaint = std::make_shared<const session::RepaintFn>([wake](session::WindowId window) {
        if (wake) wake(static_cast<std::uint64_t>(window), {});
    });
    state->session_ctx.routes = state->routes;
    state->session_ctx.known_hosts = std::move(known_hosts);
    state->session_ctx.settings = state->settings;
    state->session_ctx.secrets = std::move(secrets.store);
    // Events are applied inside a window's frame, so its toolkit context
    // (and with it the window system's clipboard) is at hand.
    state->session_ctx.set_clipboard = [](std::string_view text) {
        // A string_view need not end in a null character, which ImGui expects, hence the copy.
        if (ImGui::GetCurrentContext()) ImGui::SetClipboardText(std::string(text).c_str());
    };
    return state;
}

// Waits in a queue because the code reporting it may not know which window to show it in; the
// window drawn next takes it. Only errors are logged.
void queue_notice(AppState& state, AppNotice notice) {
    if (notice.error) log::app()->warn("{}", notice.message);
    state.notices.push_back(std::move(notice));
}

void persist_hosts(AppState& state) {
    if (auto saved = config::save_hosts(state.config_folder, state.hosts); !saved)
        queue_notice(state, {i18n::tr("Не удалось сохранить хосты: {e}", {{"e", saved.error().render()}}), true});
}

void persist_settings(AppState& state) {
    if (auto saved = config::save_settings(state.config_folder, state.settings); !saved)
        queue_notice(state, {i18n::tr("Не удалось сохранить настройки: {e}", {{"e", saved.error().render()}}), true});
    // Done even when the save failed, so sessions follow the settings in memory.
    state.session_ctx.settings = state.settings;
}

// Each change restarts the wait, so a slider being dragged does not write the file at every step.
void mark_settings_changed(AppState& state, Clock::time_point now) {
    state.settings_changed_at = now;
    state.session_ctx.settings = state.settings;
}

void save_settings_when_due(AppState& state, std::uint64_t window, Clock::time_point now) {
    if (!state.settings_changed_at) return;
    if (now - *state.settings_changed_at > SETTINGS_SAVE_DELAY) {
        // Cleared before saving, so a failed write is reported once and not repeated every frame
        // until the next change.
        state.settings_changed_at.reset();
        persist_settings(state);
    } else {
        // An idle program might draw no further frame, and the save would never come due; this
        // asks for one, and again if that is still too early.
        state.request_repaint(window, std::chrono::milliseconds(650));
    }
}

void import_ssh_hosts(AppState& state) {
    const auto path = ssh_config::user_ssh_config_path();
    if (!path) return;
    auto text = platform::read_file(*path, 16 << 20);
    if (!text) {
        queue_notice(state, {path->string() + ": " + text.error().text, true});
        return;
    }
    const std::size_t added = ssh_config::merge_imported_hosts(state.hosts, ssh_config::import_ssh_config(*text));
    // With nothing new, neither the revision nor the file is touched, but the notice still reports
    // 0. If the save fails, its error is queued ahead of the count.
    if (added > 0) {
        ++state.hosts_revision;
        persist_hosts(state);
    }
    queue_notice(state, {i18n::tr("Импортировано хостов: {added}", {{"added", std::to_string(added)}}), false});
}

void open_settings_dialog(AppState& state, std::uint64_t window) {
    // An edit already under way is kept, so opening the dialog from another window moves it there
    // with its unsaved changes.
    if (!state.settings_edit) state.settings_edit = state.settings;
    state.settings_owner = window;
}

}  // namespace skelvane::ui::app
