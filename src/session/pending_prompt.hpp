#pragma once
// The prompts of a connection waiting for the user: a session keeps them in
// arrival order, its window shows the front one, and the user's decision is
// sent back on the prompt's one-shot reply. Dropping an entry unanswered
// drops its reply, which the waiting connection task reads as a cancel (or,
// for a host key, a refusal).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ssh/prompts.hpp"

namespace skelvane::session {

struct PendingPrompt {
    // What the user types: one text per keyboard-interactive question, one
    // text for any other prompt (not read for host keys).
    std::vector<std::string> answers;
    // Empty once answered.
    std::optional<ssh::ConnectPrompt> prompt;
    // The choice to keep the secret in the credential store.
    bool remember = false;
};

using PromptQueue = std::deque<PendingPrompt>;

// A queue entry for a prompt that just arrived; `remember` starts as the
// host's remember_secret.
PendingPrompt pending_prompt(ssh::ConnectPrompt prompt, bool remember);

enum class PromptDecision : std::uint8_t { Undecided, Accept, Cancel };

// Sends the decision on the entry's reply and empties the entry: a host key
// gets true or false; a secret its first answer (empty when there is none)
// with the remember flag, or nothing on cancel; a keyboard-interactive
// request every answer, or nothing on cancel. Undecided sends nothing. A
// reply whose task no longer waits is ignored.
void answer_prompt(PendingPrompt& entry, PromptDecision decision);

}  // namespace skelvane::session
