// What the engine does with a server that breaks the protocol: one that
// ignores the channel window, one that re-keys with another host key.
#include <gtest/gtest.h>

#include <thread>

#include "fixtures/hostile_sshd.hpp"
#include "fixtures/ssh_engine.hpp"
#include "fixtures/wait.hpp"
#include "ssh/channel.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

struct HostileServer : ::testing::Test {
    EngineHarness harness;

    std::shared_ptr<ssh::SshSession> connect(const HostileSshd& server) { return server.connect(harness); }
};

// Everything a channel's reader gets, the reader starting only once the
// connection has ended (or after `patience`).
struct Drained {
    std::size_t bytes = 0;
    std::optional<std::string> failure;
};

Drained drain_after_end(EngineHarness& harness, const std::shared_ptr<ssh::SshSession>& session,
                        std::chrono::seconds patience) {
    auto channel = harness.run(session->open_session_channel());
    EXPECT_TRUE(channel);
    if (!channel) return {};
    (void)harness.run(channel->request_exec("flood"));
    (void)wait_until([&] { return session->is_closed(); }, patience);
    return harness.run([](ssh::Channel& c) -> asio::awaitable<Drained> {
        Drained drained;
        for (;;) {
            auto message = co_await c.next_message();
            if (message.kind == ssh::ChannelMessage::Kind::Closed) break;
            drained.bytes += message.bytes.size();
        }
        drained.failure = c.failure();
        co_return drained;
    }(*channel));
}

// A server that sends past the window while the reader is slow: libssh
// buffered it all (and past 256 MiB dropped it silently). Now the
// connection ends at the bound, and the reader learns that data was lost.
TEST_F(HostileServer, DataPastTheWindowEndsTheConnectionWithAnError) {
    HostileSshd server({"--mode", "flood", "--bytes", std::to_string(64 << 20)});
    auto session = connect(server);
    ASSERT_TRUE(session);
    auto drained = drain_after_end(harness, session, 60s);
    EXPECT_TRUE(session->is_closed());
    EXPECT_LE(drained.bytes, ssh::kInboxLimit + ssh::kHeldLimit);
    ASSERT_TRUE(drained.failure);
    EXPECT_EQ(*drained.failure, ssh::kWindowOverrun);
}

TEST_F(HostileServer, AReKeyWithAnotherHostKeyEndsTheConnection) {
    HostileSshd server({"--mode", "rekey"});
    auto session = connect(server);
    ASSERT_TRUE(session);
    auto result = harness.run(ssh::exec_command(*session, "rekey"));
    ASSERT_TRUE(wait_until([&] { return session->is_closed(); }, 30s));
    // Nothing the server sent under the new key reaches the reader.
    if (result) {
        EXPECT_EQ(result->output.find("after"), std::string::npos) << result->output;
    }
    auto later = harness.run(ssh::exec_command(*session, "true"));
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().render(), "Ключ сервера изменился при повторном обмене ключами");
}

TEST_F(HostileServer, AReKeyWithTheSameHostKeyKeepsTheConnection) {
    HostileSshd server({"--mode", "rekey", "--rekey-same"});
    auto session = connect(server);
    ASSERT_TRUE(session);
    auto result = harness.run(ssh::exec_command(*session, "rekey"));
    ASSERT_TRUE(result) << result.error().render();
    EXPECT_EQ(result->output, "before\nafter\n");
    EXPECT_FALSE(session->is_closed());
}

}  // namespace
}  // namespace skelvane::testing
