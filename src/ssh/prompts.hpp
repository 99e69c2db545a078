#pragma once
// Questions a connection asks the user. The connection task puts a
// ConnectPrompt on the connection's prompt channel and waits on the one-shot
// reply inside it; the session's event relay carries each prompt to the tab,
// whose dialog answers through the reply. A reply dropped unanswered wakes
// the waiting task with nothing (a cancel, or a refusal for host keys).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/error.hpp"
#include "i18n/i18n.hpp"
#include "runtime/channels.hpp"
#include "ssh/known_hosts.hpp"

namespace skelvane::ssh {

struct HostKeyPrompt {
    std::string host;
    std::string key_type;
    std::string fingerprint;
    runtime::OneShotSender<bool> reply;  // yes: trust (record or replace) and go on
    std::uint16_t port = 22;
    HostKeyStatus status = HostKeyStatus::Unknown;  // Unknown or Changed
};

struct SecretAnswer {
    std::string secret;
    bool remember = false;
};

struct SecretPrompt {
    std::string title;                                          // already translated
    std::string message;                                        // already translated and filled
    runtime::OneShotSender<std::optional<SecretAnswer>> reply;  // nothing: cancelled
    bool offer_remember = true;
};

struct KeyboardInteractiveQuestion {
    std::string text;
    bool echo = false;
};

struct KeyboardInteractivePrompt {
    std::string title;
    std::string instructions;
    std::vector<KeyboardInteractiveQuestion> questions;
    // One answer per question, in order; nothing: cancelled.
    runtime::OneShotSender<std::optional<std::vector<std::string>>> reply;
};

struct ConnectPrompt {
    enum class Kind { HostKey, Secret, KeyboardInteractive };
    std::variant<HostKeyPrompt, SecretPrompt, KeyboardInteractivePrompt> question;

    Kind kind() const { return static_cast<Kind>(question.index()); }
};

using PromptSender = runtime::Sender<ConnectPrompt>;
using PromptReceiver = runtime::Receiver<ConnectPrompt>;

// Asks for a password or pass phrase. Nothing: the user cancelled (or the
// dialog went away). Fails with "интерфейс закрыт" when nobody listens.
asio::awaitable<Result<std::optional<SecretAnswer>>> prompt_secret(const PromptSender& prompts, std::string_view title,
                                                                   std::string message);

// Puts a prompt on the channel and waits for its answer; "интерфейс закрыт"
// when the channel has no receiver. Shared by every kind of question.
template <class Answer, class Prompt>
asio::awaitable<Result<std::optional<Answer>>> ask(const PromptSender& prompts, Prompt prompt,
                                                   runtime::OneShotReceiver<Answer> answer) {
    if (!prompts.send(ConnectPrompt{std::move(prompt)})) co_return fail(i18n::tr("интерфейс закрыт"));
    co_return co_await answer.receive();
}

}  // namespace skelvane::ssh
