#pragma once
// The dialog host of a window: every frame, after the window's tabs and
// central area, it shows the window's open dialogs in a fixed order (the one
// shown last is the top-most modal) and applies their results:
//   1. the snippets manager, 2. the host editor (both drawn by their owners
//   through the hooks below), 3. the delete-host confirmation, 4. the
//   close-session confirmation, 5. the close-window confirmation, 6. the
//   settings dialog (a hook), 7. the connection prompt of the first session,
//   in tab order, that waits for one.
// What needs the application (taking a session out of the window, saving
// hosts.toml, queueing notices) comes back in the result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/hosts.hpp"
#include "core/uuid.hpp"
#include "secrets/secret_store.hpp"
#include "session/pending_prompt.hpp"
#include "ui/notifications/notifications.hpp"

namespace skelvane::ui {

// The dialogs a window record keeps open.
struct DialogHostState {
    // The host whose deletion waits for the user.
    std::optional<Uuid> pending_delete;
    // The session whose closing waits for the "Закрыть сессию?" answer.
    std::optional<std::uint64_t> close_session_request;
    // The close-window confirmation is showing.
    bool ask_close = false;
    // The user confirmed closing the window despite unfinished work.
    bool close_confirmed = false;
    // One-frame request to close the window (set with close_confirmed).
    bool close_requested = false;
};

// A session tab as the prompt step sees it.
struct PromptTab {
    session::PromptQueue* prompts = nullptr;
    std::string host_label;
};

struct DialogHostFrame {
    std::uint64_t window_number = 0;
    // This is the only open window: closing it ends the program.
    bool only_window = false;
    DialogHostState* state = nullptr;
    // For the delete confirmation: the saved hosts and the secret store.
    std::vector<config::HostProfile>* hosts = nullptr;
    secrets::SecretStore* secrets = nullptr;
    // The window's session tabs in tab order.
    std::vector<PromptTab> tabs{};
    // Steps drawn by the dialogs that own them, each when open in this window.
    std::function<void()> snippets_manager{};
    std::function<void()> host_editor{};
    std::function<void()> settings_dialog{};
};

struct DialogHostResult {
    // Confirmed: take this session out of the window and close it.
    std::optional<std::uint64_t> close_session;
    // The saved hosts changed: write hosts.toml.
    bool hosts_changed = false;
    // Ask for another frame at once (the window closes in it).
    bool repaint = false;
};

DialogHostResult show_dialogs(DialogHostFrame& frame);

// Step 7 alone: shows the front prompt of the first tab with one, and sends
// the answer once the user decides. An entry already answered is dropped
// without being shown.
void show_prompt_step(std::vector<PromptTab>& tabs);

}  // namespace skelvane::ui
