#include "session/pending_prompt.hpp"

#include <utility>
#include <variant>

namespace skelvane::session {

PendingPrompt pending_prompt(ssh::ConnectPrompt prompt, bool remember) {
    std::size_t fields = 1;
    if (const auto* questions = std::get_if<ssh::KeyboardInteractivePrompt>(&prompt.question))
        fields = questions->questions.size();
    return PendingPrompt{
        .answers = std::vector<std::string>(fields),
        .prompt = std::move(prompt),
        .remember = remember,
    };
}

void answer_prompt(PendingPrompt& entry, PromptDecision decision) {
    if (decision == PromptDecision::Undecided || !entry.prompt) return;
    const bool accept = decision == PromptDecision::Accept;
    std::vector<std::string> answers = std::exchange(entry.answers, {});
    ssh::ConnectPrompt prompt = std::move(*entry.prompt);
    entry.prompt.reset();

    std::visit(
        [&](auto& question) {
            using Question = std::decay_t<decltype(question)>;
            if constexpr (std::is_same_v<Question, ssh::HostKeyPrompt>) {
                std::move(question.reply).send(accept);
            } else if constexpr (std::is_same_v<Question, ssh::SecretPrompt>) {
                std::optional<ssh::SecretAnswer> answer;
                if (accept) {
                    answer = ssh::SecretAnswer{
                        .secret = answers.empty() ? std::string() : std::move(answers.front()),
                        .remember = entry.remember,
                    };
                }
                std::move(question.reply).send(std::move(answer));
            } else {
                std::optional<std::vector<std::string>> answer;
                if (accept) answer = std::move(answers);
                std::move(question.reply).send(std::move(answer));
            }
        },
        prompt.question);
}

}  // namespace skelvane::session
