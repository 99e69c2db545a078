/*
 * Applies dialog results to the lists and settings passed in by reference and to the secret store.
 * Saving a host takes two calls: secret_action compares the typed text with the stored one and
 * picks an action, then apply_saved_host carries it out and updates the list. Failed writes of a
 * set or deleted secret and of the snippets turn into notices and undo nothing in memory.
 */
#include "ui/dialogs/host_results.hpp"

#include <algorithm>
#include <utility>

#include "config/config_files.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::ui {
namespace {

// `text` is passed untranslated and must contain {e}, which the rendered error fills in after
// translation.
AppNotice error_notice(std::string_view text, const Error& error) {
    return AppNotice{.message = i18n::tr(text, {{"e", error.render()}}), .error = true};
}

}  // namespace

SecretAction secret_action(const config::HostProfile& profile, const std::optional<SecretField>& password,
                           const std::optional<SecretField>& passphrase) {
    const auto& slot = profile.auth == config::AuthMethod::PublicKey ? passphrase : password;
    // Keep is enough when nothing is remembered: apply_saved_host then removes both secrets
    // without looking at the action.
    if (!slot || !profile.remember_secret) return SecretKeep{};
    // With "abc" stored, typing "abc" keeps it, clearing the field deletes it and "abd" replaces
    // it.
    if (slot->stored) {
        if (slot->input == *slot->stored) return SecretKeep{};
        if (slot->input.empty()) return SecretDelete{};
        return SecretSet{slot->input};
    }
    if (slot->input.empty()) return SecretKeep{};
    return SecretSet{slot->input};
}

std::vector<AppNotice> apply_saved_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& secrets,
                                        const config::HostProfile& profile, const SecretAction& action) {
    std::vector<AppNotice> notices;
    if (!profile.remember_secret) {
        (void)secrets.remove(secrets::password_key(profile.id));
        (void)secrets.remove(secrets::passphrase_key(profile.id));
    } else {
        // The same test of the method as in secret_action; if the two differed, a pass phrase
        // would be stored under the password's key. The other method's secret is left as it is.
        const std::string key = profile.auth == config::AuthMethod::PublicKey ? secrets::passphrase_key(profile.id)
                                                                               : secrets::password_key(profile.id);
        if (const auto* set = std::get_if<SecretSet>(&action)) {
            if (auto stored = secrets.set(key, set->text); !stored)
                notices.push_back(error_notice("Не удалось сохранить секрет: {e}", stored.error()));
        } else if (std::holds_alternative<SecretDelete>(action)) {
            // SecretKeep matches neither branch, so the store is not touched.
            if (auto removed = secrets.remove(key); !removed)
                notices.push_back(error_notice("Не удалось удалить секрет: {e}", removed.error()));
        }
    }
    const auto same = std::ranges::find(hosts, profile.id, &config::HostProfile::id);
    if (same != hosts.end()) {
        *same = profile;
    } else {
        hosts.push_back(profile);
    }
    return notices;
}

bool remove_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& secrets, const Uuid& id) {
    const auto found = std::ranges::find(hosts, id, &config::HostProfile::id);
    if (found == hosts.end()) return false;
    // `id` must not refer to an element of `hosts`: erasing shifts the elements, and the keys
    // below are built from it afterwards.
    hosts.erase(found);
    (void)secrets.remove(secrets::password_key(id));
    (void)secrets.remove(secrets::passphrase_key(id));
    return true;
}

std::vector<std::string> existing_groups(const std::vector<config::HostProfile>& hosts) {
    std::vector<std::string> groups;
    for (const auto& host : hosts) {
        std::string group(trim_white_space(host.group));
        if (!group.empty()) groups.push_back(std::move(group));
    }
    // Sorting puts equal names side by side, which std::unique needs. Groups " prod", "dev", ""
    // and "prod " end as "dev", "prod".
    std::ranges::sort(groups);
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

std::optional<AppNotice> apply_saved_snippets(std::vector<config::Snippet>& snippets,
                                              std::vector<config::Snippet> saved,
                                              const std::filesystem::path& config_folder) {
    snippets = std::move(saved);
    if (auto written = config::save_snippets(config_folder, snippets); !written)
        return error_notice("Не удалось сохранить сниппеты: {e}", written.error());
    return std::nullopt;
}

std::optional<std::uint64_t> apply_saved_settings(config::Settings& applied, config::Settings edited) {
    config::Settings sanitized = config::sanitize_settings(std::move(edited));
    std::optional<std::uint64_t> scrollback;
    // Must come before the assignment below, which overwrites the old number; an unchanged number
    // returns nullopt.
    if (sanitized.scrollback_lines != applied.scrollback_lines) scrollback = sanitized.scrollback_lines;
    applied = std::move(sanitized);
    return scrollback;
}

}  // namespace skelvane::ui
