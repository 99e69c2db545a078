/*
 * Checks how a connection prompt waits for the user and how the decision gets back to the task
 * that asked. Each fixture function makes a one-shot channel, moves the reply half into a prompt
 * wrapped by pending_prompt, and keeps the answer half; a test fills entry.answers, calls
 * answer_prompt and reads the outcome with received. Two levels of optional must be kept apart: an
 * empty outer one means that no reply was sent, an empty inner one that the user cancelled a
 * secret or keyboard-interactive prompt.
 */
#include "session/pending_prompt.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

namespace skelvane::session {
namespace {

// What the waiting task receives once the reply was sent or dropped.
template <class T>
std::optional<T> received(runtime::OneShotReceiver<T>& answer) {
    asio::io_context io;
    auto result = asio::co_spawn(io, answer.receive(), asio::use_future);
    // Runs the coroutine on this thread until it has finished, so the future is ready when get is
    // called.
    io.run();
    return result.get();
}

struct HostKeyFixture {
    runtime::OneShotReceiver<bool> answer;
    PendingPrompt entry;
};
HostKeyFixture host_key() {
    auto [reply, answer] = runtime::make_oneshot<bool>();
    ssh::HostKeyPrompt prompt{"db", "ssh-ed25519", "SHA256:x", std::move(reply), 22, ssh::HostKeyStatus::Unknown};
    return {std::move(answer), pending_prompt(ssh::ConnectPrompt{std::move(prompt)}, false)};
}

using SecretReply = std::optional<ssh::SecretAnswer>;
struct SecretFixture {
    runtime::OneShotReceiver<SecretReply> answer;
    PendingPrompt entry;
};
// The remember flag goes to the entry, not into the prompt, whose own last field stays false. That
// lets a test tell the two apart.
SecretFixture secret(bool remember) {
    auto [reply, answer] = runtime::make_oneshot<SecretReply>();
    ssh::SecretPrompt prompt{"Пароль", "Пароль для root@db", std::move(reply), false};
    return {std::move(answer), pending_prompt(ssh::ConnectPrompt{std::move(prompt)}, remember)};
}

using KbdReply = std::optional<std::vector<std::string>>;
struct KbdFixture {
    runtime::OneShotReceiver<KbdReply> answer;
    PendingPrompt entry;
};
// Zero questions is a valid input and gives a prompt with an empty list.
KbdFixture keyboard_interactive(std::size_t questions) {
    auto [reply, answer] = runtime::make_oneshot<KbdReply>();
    ssh::KeyboardInteractivePrompt prompt{"2FA", "", {}, std::move(reply)};
    for (std::size_t i = 0; i < questions; ++i) prompt.questions.push_back({"Code " + std::to_string(i), false});
    return {std::move(answer), pending_prompt(ssh::ConnectPrompt{std::move(prompt)}, true)};
}

TEST(PendingPrompt, HasOneAnswerFieldPerQuestionOrOneForOtherPrompts) {
    EXPECT_EQ(host_key().entry.answers.size(), 1u);
    EXPECT_EQ(secret(false).entry.answers.size(), 1u);
    EXPECT_EQ(keyboard_interactive(3).entry.answers.size(), 3u);
    // No questions means no fields at all, not the single field of the other prompts.
    EXPECT_EQ(keyboard_interactive(0).entry.answers.size(), 0u);
    EXPECT_TRUE(secret(true).entry.remember);
}

TEST(AnswerPrompt, AHostKeyIsTrustedOnAcceptAndRefusedOnCancel) {
    for (const auto& [decision, trusted] :
         {std::pair{PromptDecision::Accept, true}, std::pair{PromptDecision::Cancel, false}}) {
        auto f = host_key();
        answer_prompt(f.entry, decision);
        EXPECT_FALSE(f.entry.prompt) << "answered entries are emptied";
        EXPECT_EQ(received(f.answer), trusted);
    }
}

TEST(AnswerPrompt, ASecretCarriesTheTypedTextAndTheRememberFlagEvenWhenEmpty) {
    auto typed = secret(true);
    typed.entry.answers[0] = "hunter2";
    answer_prompt(typed.entry, PromptDecision::Accept);
    auto got = received(typed.answer);
    // The first test is that a reply came, the second that it holds an answer rather than a
    // cancel.
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->secret, "hunter2");
    EXPECT_TRUE((*got)->remember) << "the flag goes back even though the box was not offered";

    auto empty = secret(false);
    answer_prompt(empty.entry, PromptDecision::Accept);
    got = received(empty.answer);
    ASSERT_TRUE(got && *got) << "an empty field is an answer, not a cancel";
    EXPECT_EQ((*got)->secret, "");

    auto cancelled = secret(true);
    cancelled.entry.answers[0] = "typed";
    answer_prompt(cancelled.entry, PromptDecision::Cancel);
    got = received(cancelled.answer);
    // A cancel is still sent, so the outer optional is set and the typed text is not passed on.
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST(AnswerPrompt, KeyboardInteractiveSendsEveryAnswerInOrderOrNothing) {
    auto two = keyboard_interactive(2);
    two.entry.answers = {"123456", "yes"};
    answer_prompt(two.entry, PromptDecision::Accept);
    EXPECT_EQ(received(two.answer), KbdReply(std::vector<std::string>{"123456", "yes"}));

    // Accepting a prompt without questions sends an empty list, which must stay distinct from the
    // cancel below.
    auto none = keyboard_interactive(0);
    answer_prompt(none.entry, PromptDecision::Accept);
    EXPECT_EQ(received(none.answer), KbdReply(std::vector<std::string>{}));

    auto cancelled = keyboard_interactive(1);
    answer_prompt(cancelled.entry, PromptDecision::Cancel);
    auto got = received(cancelled.answer);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST(AnswerPrompt, UndecidedSendsNothingAndAGoneTaskIsIgnored) {
    auto f = host_key();
    answer_prompt(f.entry, PromptDecision::Undecided);
    // The prompt stays in the entry, so a later decision can still answer it.
    EXPECT_TRUE(f.entry.prompt);

    { auto gone = std::move(f.answer); }
    answer_prompt(f.entry, PromptDecision::Accept);
    // The entry is emptied even though nobody was left to receive the reply, which makes the
    // repeated call below a no-op.
    EXPECT_FALSE(f.entry.prompt);
    answer_prompt(f.entry, PromptDecision::Accept);  // already answered: nothing
}

TEST(PromptQueue, DroppingAnEntryUnansweredClosesItsReply) {
    auto f = host_key();
    {
        // The queue dies at the end of this block with the entry inside. That destroys the unsent
        // reply and wakes the waiting task with nullopt instead of leaving it hanging.
        PromptQueue queue;
        queue.push_back(std::move(f.entry));
    }
    EXPECT_EQ(received(f.answer), std::nullopt);
}

}  // namespace
}  // namespace skelvane::session
