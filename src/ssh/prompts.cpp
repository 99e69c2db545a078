#include "ssh/prompts.hpp"

namespace skelvane::ssh {

asio::awaitable<Result<std::optional<SecretAnswer>>> prompt_secret(const PromptSender& prompts, std::string_view title,
                                                                   std::string message) {
    auto [reply, answer] = runtime::make_oneshot<std::optional<SecretAnswer>>();
    // Named, not a temporary inside co_await: g++ 12 miscompiles braced
    // temporaries there.
    SecretPrompt prompt{std::string(title), std::move(message), std::move(reply), true};
    auto outcome = co_await ask(prompts, std::move(prompt), std::move(answer));
    if (!outcome) co_return std::unexpected(outcome.error());
    // A dropped reply counts as a cancel, like an explicit "Отмена".
    co_return outcome->value_or(std::nullopt);
}

}  // namespace skelvane::ssh
