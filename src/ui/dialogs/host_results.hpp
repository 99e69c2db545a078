#pragma once
// What the dialog host does with the results of the host editor, the
// delete-host confirmation, the snippets manager and the settings dialog:
// the saved lists and the secret store change here; saving hosts.toml and
// settings.toml and reaching the windows are the caller's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/hosts.hpp"
#include "config/settings.hpp"
#include "config/snippets.hpp"
#include "core/uuid.hpp"
#include "secrets/secret_store.hpp"
#include "ui/notifications/notifications.hpp"

namespace skelvane::ui {

// The host editor's secret row: what the user typed and what the store held
// when the row was first shown.
struct SecretField {
    std::string input;
    std::optional<std::string> stored;
    bool read_failed = false;
};

// What to do with a saved host's stored secret.
struct SecretKeep {
    bool operator==(const SecretKeep&) const = default;
};
struct SecretSet {
    std::string text;
    bool operator==(const SecretSet&) const = default;
};
struct SecretDelete {
    bool operator==(const SecretDelete&) const = default;
};
using SecretAction = std::variant<SecretKeep, SecretSet, SecretDelete>;

// The rule of the host editor's Save: the slot of the host's method (the pass
// phrase for a key, else the password); Keep when that slot was never loaded
// or nothing is to be remembered; against a stored value, the same text
// keeps, an empty one deletes and another sets; with nothing stored, an
// empty text keeps and another sets.
SecretAction secret_action(const config::HostProfile& profile, const std::optional<SecretField>& password,
                           const std::optional<SecretField>& passphrase);

// A saved host editor: its secret goes to the store (both secrets are removed,
// silently, when it is no longer remembered), then the profile replaces the
// saved host with its id or is appended. Returns the notices of failed
// secret writes; the host is saved either way.
std::vector<AppNotice> apply_saved_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& secrets,
                                        const config::HostProfile& profile, const SecretAction& action);

// A confirmed deletion: removes the host with that id and its two stored
// secrets (failures ignored). False when no host has the id: then nothing is
// touched and nothing needs saving.
bool remove_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& secrets, const Uuid& id);

// The groups offered by the host editor: trimmed, without empty ones, in
// byte order, each once.
std::vector<std::string> existing_groups(const std::vector<config::HostProfile>& hosts);

// The snippets manager's Save: the list replaces the library unchanged and
// snippets.toml is written; a failure becomes the returned notice and the
// new list stays in memory.
std::optional<AppNotice> apply_saved_snippets(std::vector<config::Snippet>& snippets,
                                              std::vector<config::Snippet> saved,
                                              const std::filesystem::path& config_folder);

// The settings dialog's Save: the working copy passed through
// sanitize_settings replaces the applied settings. Returns the new number of
// history lines when it changed (every terminal takes it).
std::optional<std::uint64_t> apply_saved_settings(config::Settings& applied, config::Settings edited);

}  // namespace skelvane::ui
