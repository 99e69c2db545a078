#pragma once
// The dialog host of a window: every frame, after the window's tabs and
// central area, it shows the window's open dialogs in a fixed order (the one
// shown last is the top-most modal) and applies their results:
//   1. the snippets manager, 2. the host editor, 3. the delete-host
//   confirmation, 4. the close-session confirmation, 5. the close-window
//   confirmation, 6. the settings dialog, 7. the connection prompt of the
//   first session, in tab order, that waits for one.
// The manager and the settings dialog live in the application state and are
// shown only in their owner window. What needs the application beyond the
// lists handed in (taking a session out of the window, saving hosts.toml or
// settings.toml, reaching other windows, queueing notices) comes back in the
// result, for the caller to do in the same frame.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/hosts.hpp"
#include "config/settings.hpp"
#include "config/snippets.hpp"
#include "core/uuid.hpp"
#include "secrets/secret_store.hpp"
#include "session/pending_prompt.hpp"
#include "ui/home/host_dialog.hpp"
#include "ui/notifications/notifications.hpp"
#include "ui/session/session.hpp"
#include "ui/snippets/snippets_manager.hpp"

namespace skelvane::ui {

// A session tab as the prompt step sees it.
struct PromptTab {
    session::PromptQueue* prompts = nullptr;
    std::string host_label;
    // The profile's id: a secret can be remembered only for a saved host.
    Uuid host_id{};
};

// The prompt step's view of a session tab.
PromptTab prompt_tab(Session& session);

// The window's dialogs (fields of its record); a null pointer skips a step.
struct WindowDialogs {
    std::optional<home::HostDialog>* host_dialog = nullptr;
    std::optional<Uuid>* pending_delete = nullptr;
    std::optional<std::uint64_t>* close_session_request = nullptr;
    bool* ask_close = nullptr;
    bool* close_confirmed = nullptr;
    bool* close_requested = nullptr;
};

// What the dialogs read and change of the application state.
struct SharedDialogs {
    std::vector<config::HostProfile>* hosts = nullptr;
    secrets::SecretStore* secrets = nullptr;
    std::vector<config::Snippet>* snippets = nullptr;
    std::optional<snippets::SnippetsEdit>* snippets_edit = nullptr;
    std::uint64_t snippets_owner = 0;
    config::Settings* settings = nullptr;
    std::optional<config::Settings>* settings_edit = nullptr;
    std::uint64_t settings_owner = 0;
    std::string_view system_locale{};
    std::filesystem::path config_folder{};
};

struct DialogHostFrame {
    std::uint64_t window_number = 0;
    // This is the only open window: closing it ends the program.
    bool only_window = false;
    WindowDialogs window{};
    SharedDialogs shared{};
    // The window's session tabs in tab order.
    std::vector<PromptTab> tabs{};
};

struct DialogHostResult {
    // Confirmed: take this session out of the window and close it.
    std::optional<std::uint64_t> close_session;
    // A host was saved: hand this copy to every open session of its id.
    std::optional<config::HostProfile> saved_host;
    // The saved hosts changed: write hosts.toml.
    bool hosts_changed = false;
    // The settings dialog saved: write settings.toml now.
    bool settings_saved = false;
    // The number of history lines changed: every terminal takes it.
    std::optional<std::uint64_t> scrollback;
    // For the application's notice queue, in order.
    std::vector<AppNotice> notices;
    // Ask for another frame at once (a confirmed window closes in it).
    bool repaint = false;
};

DialogHostResult show_dialogs(DialogHostFrame& frame);

// Step 7 alone: shows the front prompt of the first tab with one and sends
// the answer once the user decides. An entry already answered is dropped
// without being shown. With the saved hosts, a secret prompt of a host that
// is not saved offers no "remember" box.
void show_prompt_step(std::vector<PromptTab>& tabs, const std::vector<config::HostProfile>* hosts);

}  // namespace skelvane::ui
