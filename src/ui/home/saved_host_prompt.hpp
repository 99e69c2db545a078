#pragma once
// A secret asked for while connecting can be remembered only for a saved
// host: the store keys it by the host's id, and a quick connection's id is
// never saved, so a secret stored for it could never be read again.
#include <span>

#include "config/hosts.hpp"
#include "core/uuid.hpp"
#include "session/pending_prompt.hpp"

namespace skelvane::ui::home {

// For a password or pass-phrase prompt of a host that is not saved: no
// "remember" box and the choice off. Other prompts are left as they are.
void limit_remember_to_saved_hosts(session::PendingPrompt& entry, std::span<const config::HostProfile> hosts,
                                   const Uuid& host_id);

}  // namespace skelvane::ui::home
