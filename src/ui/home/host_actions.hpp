#pragma once
// What the home screen's requests do to the saved hosts: a card's action
// turned into what the window must start or open, the delete confirmation,
// and the host editor's Save applied to the host list and the secret store.
// The window owns the sessions and saves hosts.toml; these functions say
// what to do and change only the list and the store they are given.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/hosts.hpp"
#include "core/uuid.hpp"
#include "secrets/secret_store.hpp"
#include "ui/home/host_card.hpp"
#include "ui/home/host_dialog.hpp"

struct ImGuiContext;

namespace skelvane::ui::home {

// Connect or "📁 SFTP": a new session tab on a copy of the host.
struct StartSession {
    enum class View { Terminal, Files };
    config::HostProfile profile;
    View view = View::Terminal;
};
// Edit or Duplicate: the window's host editor becomes this one.
struct OpenHostEditor {
    HostDialog dialog;
};
// Delete: the window asks first (pending delete).
struct ConfirmDelete {
    Uuid host;
};
using CardOutcome = std::variant<std::monostate, StartSession, OpenHostEditor, ConfirmDelete>;

// Nothing when the host is no longer saved.
CardOutcome plan_card_action(std::span<const config::HostProfile> hosts, const CardRequest& request);

enum class DeleteDecision : std::uint8_t { Delete, Cancel };

// The body of the confirmation: title, what goes, "Удалить" and "Отмена".
std::optional<DeleteDecision> delete_host_body(std::string_view label);
// The modal of window `window_number`; Escape or the backdrop cancel.
std::optional<DeleteDecision> show_delete_host_confirm(ImGuiContext& ctx, std::uint64_t window_number,
                                                       std::string_view label);

// The label the confirmation shows: the host's, or empty once it is gone.
std::string pending_delete_label(std::span<const config::HostProfile> hosts, const Uuid& id);

// Removes the host and both its stored secrets (failures ignored); false
// when no saved host has the id, and then nothing is touched.
bool delete_saved_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& store, const Uuid& id);

// Applies the editor's Save: with nothing to remember both stored secrets
// go (failures ignored), else the secret action on the current method's
// key; then the host replaces the saved one of its id or is appended. The
// list must be saved afterwards. Returns the error notices to show.
std::vector<std::string> apply_host_save(std::vector<config::HostProfile>& hosts, secrets::SecretStore& store,
                                         HostDialogSave save);

}  // namespace skelvane::ui::home
