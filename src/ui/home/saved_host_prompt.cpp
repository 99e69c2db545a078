/*
 * Withdraws the offer to remember a secret when the host's id is not among the saved ones.
 */
#include "ui/home/saved_host_prompt.hpp"

#include <algorithm>
#include <variant>

namespace skelvane::ui::home {

void limit_remember_to_saved_hosts(session::PendingPrompt& entry, std::span<const config::HostProfile> hosts,
                                   const Uuid& host_id) {
    if (!entry.prompt) return;
    auto* secret = std::get_if<ssh::SecretPrompt>(&entry.prompt->question);
    if (!secret || std::ranges::find(hosts, host_id, &config::HostProfile::id) != hosts.end()) return;
    secret->offer_remember = false;
    // Cleared as well, since hiding the box would not undo a choice already set.
    entry.remember = false;
}

}  // namespace skelvane::ui::home
