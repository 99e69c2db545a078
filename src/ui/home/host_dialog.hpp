#pragma once
// The host editor: a modal dialog over a private copy of one host (name,
// group, address, sign-in, key file, the remembered secret, the SFTP start
// folder and the port forwards). Nothing reaches the saved list here: Save
// hands back the finished profile and what to do with its stored secret, and
// the window's dialog host applies it (apply_host_save).
//
// The stored secret never enters the dialog: only whether one is stored is
// read, the field starts empty, and an empty field keeps what is stored.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/hosts.hpp"
#include "platform/file_dialog.hpp"
#include "secrets/secret_store.hpp"

struct ImGuiContext;

namespace skelvane::ui::home {

// What Save does with the stored secret of the host's current sign-in slot.
struct SecretAction {
    enum class Kind { Keep, Set, Delete };
    Kind kind = Kind::Keep;
    std::string text;  // for Set

    static SecretAction keep() { return {}; }
    static SecretAction set(std::string text) { return {Kind::Set, std::move(text)}; }
    static SecretAction remove() { return {Kind::Delete, {}}; }
    bool operator==(const SecretAction&) const = default;
};

// One secret slot of the dialog, read from the store when first shown.
struct SecretField {
    std::string input;
    // A secret is stored under the slot's key (its value is not kept).
    bool stored = false;
    bool read_failed = false;
};

struct HostDialog {
    config::HostProfile profile;
    // The problems found by the last Save.
    std::vector<std::string> errors;
    std::optional<SecretField> password;
    std::optional<SecretField> passphrase;
    bool is_new = false;
    bool show_secret = false;
    bool secret_is_passphrase = false;
    // The key-file chooser while it is open; the dialog keeps drawing.
    std::unique_ptr<platform::OpenFileDialog> key_file_chooser;
};

// A new editor on the profile: no errors, no secret read yet.
HostDialog open_host_editor(config::HostProfile profile, bool is_new);

// A copy of the host to save as a new one: a fresh id, the name
// "{label} (копия)", nothing remembered; everything else copied.
config::HostProfile duplicate_host(const config::HostProfile& host);

// The trimmed non-empty groups of the saved hosts, in byte order, once each.
std::vector<std::string> existing_groups(std::span<const config::HostProfile> hosts);

// The slot of the profile's current sign-in method, read from the store the
// first time (an error is logged and marks the slot).
SecretField& load_dialog_secret(HostDialog& dialog, secrets::SecretStore& store);

// Keep when the slot was never shown or nothing is to be remembered; an
// empty field keeps what is stored; typed text is set.
SecretAction secret_action(const HostDialog& dialog);

struct HostDialogSave {
    SecretAction secret;
    config::HostProfile profile;
};

// What one frame of the editor decided: nothing yet, Cancel or Save.
struct HostDialogFrame {
    bool cancel = false;
    std::optional<HostDialogSave> save;
    // An error to show as a notification (the key-file chooser failed).
    std::optional<std::string> notice;
};

// Save pressed: moves a typed port out of the address, validates, and
// returns the finished profile with its secret action; on problems the
// dialog keeps them in `errors` and nothing is returned.
std::optional<HostDialogSave> save_host_dialog(HostDialog& dialog);

// The modal "host-dialog" for one frame; Escape or a click on the backdrop
// cancels.
HostDialogFrame show_host_dialog(ImGuiContext& ctx, HostDialog& dialog, std::span<const std::string> groups,
                                 secrets::SecretStore& store);

}  // namespace skelvane::ui::home
