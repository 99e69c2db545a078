#include "session/connect_task.hpp"

#include <gtest/gtest.h>
#include <asio/detached.hpp>

#include "fixtures/app_events.hpp"
#include "fixtures/ssh_engine.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

// Starts one connection run the way a session tab does: the relay and the
// connection task, each with its own sink.
void start_run(EngineHarness& harness, AppEvents& events, const config::HostProfile& profile) {
    auto [prompts, prompt_receiver] = runtime::make_channel<ssh::ConnectPrompt>();
    auto executor = harness.runtime().executor();
    asio::co_spawn(executor, session::event_relay_task(std::move(prompt_receiver), events.sink(4, 9)), asio::detached);
    asio::co_spawn(
        executor,
        session::connect_session(events.sink(4, 9), profile, harness.options, harness.secrets, std::move(prompts)),
        asio::detached);
}

TEST(ConnectTask, PromptsArriveAsEventsAndTheRunEndsWithExactlyOneConnected) {
    Sshd sshd;
    EngineHarness harness;
    AppEvents events;
    harness.trust(sshd);
    start_run(harness, events, EngineHarness::profile_for(sshd));

    auto prompt = events.next_message(60s);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->session_id, 4u);
    EXPECT_EQ(prompt->generation, 9u);
    auto* asked = std::get_if<session::events::Prompt>(&prompt->event);
    ASSERT_TRUE(asked);
    auto* secret = std::get_if<ssh::SecretPrompt>(&asked->prompt.question);
    ASSERT_TRUE(secret);
    std::move(secret->reply).send(ssh::SecretAnswer{std::string(kTestPassword), false});

    auto connected = events.next_message(60s);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(std::holds_alternative<session::events::Connected>(connected->event));
    EXPECT_TRUE(std::get<session::events::Connected>(connected->event).session);
    EXPECT_FALSE(events.next_message(300ms));
}

TEST(ConnectTask, AFailedRunSendsConnectFailedWithTheRenderedError) {
    const auto port = free_local_port();
    EngineHarness harness;
    AppEvents events;
    config::HostProfile profile;
    profile.host = "127.0.0.1";
    profile.port = port;
    start_run(harness, events, profile);

    auto failed = events.next_message(60s);
    ASSERT_TRUE(failed);
    ASSERT_TRUE(std::holds_alternative<session::events::ConnectFailed>(failed->event));
    EXPECT_EQ(std::get<session::events::ConnectFailed>(failed->event).message,
              "Не удалось подключиться к 127.0.0.1:" + std::to_string(port) + ": Connection refused");
    EXPECT_FALSE(events.next_message(300ms));
}

}  // namespace
}  // namespace skelvane::testing
