#pragma once
// The dialog that asks the user what a connecting session needs: to trust an
// unknown or changed host key, a password or pass phrase, or the answers to
// a keyboard-interactive request. It shows the front entry of a session's
// prompt queue and reports the user's decision; the caller sends the answer
// (session::answer_prompt) and removes the entry.
#include <string>
#include <string_view>
#include <vector>

#include "session/pending_prompt.hpp"

namespace skelvane::ui {

inline constexpr float CONNECT_PROMPT_WIDTH = 480.0f;

// The body of the dialog for `prompt`, drawn into the current window; edits
// `answers` and `remember` in place. `decision` is set to Accept or Cancel
// in the frame in which the user decides (Escape in that frame cancels,
// whatever else was pressed); otherwise it is left alone.
void show_connect_prompt(const ssh::ConnectPrompt& prompt, session::PromptDecision& decision,
                         std::string_view host_label, std::vector<std::string>& answers, bool& remember);

// The modal "connect-prompt" around the body, for an entry that still holds
// its prompt. Backdrop clicks do nothing; Escape cancels. Returns this
// frame's decision.
session::PromptDecision connect_prompt_window(session::PendingPrompt& entry, std::string_view host_label);

}  // namespace skelvane::ui
