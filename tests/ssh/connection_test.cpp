/*
 * Checks what keeps an established SSH connection alive and what ends it. The keepalive tests
 * choose an interval before connecting, then watch whether the session stays open while the server
 * answers, is paused, or is waiting for the user's login answers. For the last case a relay
 * between client and server counts the client's bytes. The remaining tests drop the last session
 * reference and look for the effect from outside, in the server's log and at the receiving end of
 * the prompt channel.
 */
#include "ssh/connection.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "fixtures/ssh_engine.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

using Keepalive = ConnectedTest;
using SshSession = ConnectedTest;

// A TCP relay on 127.0.0.1 in front of a server port, for one client; counts
// the bytes the client sends.
class CountingRelay {
public:
    explicit CountingRelay(std::uint16_t server_port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this, server_port](std::stop_token stop) { relay(server_port, stop); });
    }
    // The explicit join comes before the close, so the thread cannot poll a closed descriptor. It
    // notices the stop request within about 50 ms, since its polls are bounded.
    ~CountingRelay() {
        thread_.request_stop();
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // Written by the relay thread and read by the test while a prompt waits. Bytes are added only
    // after they have been passed on to the server.
    std::atomic<std::size_t> client_bytes = 0;

private:
    // Takes one client, opens its own connection to the server and copies both ways on a single
    // thread until either side ends or a stop is requested.
    void relay(std::uint16_t server_port, std::stop_token stop) {
        pollfd waiting{listener_, POLLIN, 0};
        // Polling in 50 ms steps instead of blocking in accept lets the thread end even if no
        // client ever comes.
        while (!stop.stop_requested() && ::poll(&waiting, 1, 50) <= 0) {
        }
        if (stop.stop_requested()) return;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server_port);
        if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[16384];
            while (!stop.stop_requested()) {
                // Built anew on each turn with the result fields at zero.
                pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(ends, 2, 50) <= 0) continue;
                // Any event counts, a hang-up or error too: the read then returns zero or less and
                // the relay ends.
                if (ends[0].revents) {
                    ssize_t n = ::read(client, buffer, sizeof buffer);
                    // A short write is treated like a failed one, so the stream is passed on whole
                    // or the relay stops.
                    if (n <= 0 || ::write(server, buffer, static_cast<std::size_t>(n)) != n) break;
                    client_bytes += static_cast<std::size_t>(n);
                }
                if (ends[1].revents) {
                    ssize_t n = ::read(server, buffer, sizeof buffer);
                    if (n <= 0 || ::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
                }
            }
        }
        // Closing both sides passes the end of one connection on to the other.
        if (client >= 0) ::close(client);
        ::close(server);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

TEST_F(Keepalive, KeepalivesFlowWhileTheUserAnswersThePrompts) {
    harness.options.keepalive_interval = 100ms;
    CountingRelay relay(sshd.port());
    auto profile = EngineHarness::profile_for(sshd);
    // The client dials the relay instead of sshd, so all it sends passes the counter.
    profile.port = relay.port();
    ScriptedUser user;
    user.secret_answers.push_back(ssh::SecretAnswer{std::string(kTestPassword), false});
    // The user answers each prompt (the host key, then the password) only
    // once the client has sent something while the prompt waited.
    int prompts_waited = 0;
    // Takes the count when a prompt arrives and holds the answer back until the count grows.
    user.before_answering = [&] {
        const std::size_t before = relay.client_bytes;
        // The deadline keeps a client that sends nothing from hanging the test; that prompt is
        // then not counted and the final check fails.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (relay.client_bytes == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        if (relay.client_bytes > before) ++prompts_waited;
    };
    auto outcome = harness.connect(profile, user);
    ASSERT_TRUE(outcome.session) << outcome.failure.value_or("");
    EXPECT_EQ(user.host_keys_asked.size(), 1u);
    EXPECT_EQ(user.secrets_asked.size(), 1u);
    // One host key question and one password question make two prompts, so both must have seen
    // traffic.
    EXPECT_EQ(prompts_waited, 2);
}

TEST_F(Keepalive, AnsweredKeepalivesKeepTheConnection) {
    // Intervals long enough that a busy test machine still answers in time.
    harness.options.keepalive_interval = 500ms;
    ASSERT_TRUE(connect());
    // Five intervals of 500 ms, more than the three unanswered keepalives that end a connection in
    // the next test.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(session->is_closed());
    auto alive = harness.run(ssh::exec_command(*session, "echo still here"));
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->output, "still here\n");
}

TEST_F(Keepalive, AServerThatStopsAnsweringIsDroppedAfterThreeKeepalives) {
    harness.options.keepalive_interval = 500ms;
    ASSERT_TRUE(connect());
    ASSERT_TRUE(harness.run(ssh::exec_command(*session, "true")));  // the server's side is all set up
    sshd.pause();
    const auto start = std::chrono::steady_clock::now();
    while (!session->is_closed() && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(20ms);
    // Measured before the server resumes. If the session is never dropped, the loop above gives up
    // after 10 s, which the upper bound of 8 s rejects.
    const auto waited = std::chrono::steady_clock::now() - start;
    sshd.resume();
    EXPECT_TRUE(session->is_closed());
    EXPECT_GE(waited, 1s);  // two missed intervals at least, after the one in flight
    EXPECT_LT(waited, 8s);
    auto after = harness.run(ssh::exec_command(*session, "true"));
    EXPECT_FALSE(after);
}

TEST_F(Keepalive, NoIntervalMeansNoKeepalives) {
    // Without an interval no keepalive can go unanswered, so a silent server alone must not close
    // the session.
    harness.options.keepalive_interval = std::nullopt;
    ASSERT_TRUE(connect());
    sshd.pause();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(session->is_closed());
    sshd.resume();
}

TEST_F(SshSession, DroppingTheLastReferenceEndsTheConnection) {
    ASSERT_TRUE(connect());
    // No disconnect is requested here; releasing the fixture's pointer is all that happens, and
    // the connection has to end from that.
    session.reset();
    bool gone = false;
    // Looks up to 200 times, 20 ms apart, for about 4 s; either of two log lines counts as the
    // end.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = sshd.log_text().find("Connection closed by 127.0.0.1") != std::string::npos ||
               sshd.log_text().find("Disconnected from user skeltest") != std::string::npos;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone) << sshd.log_text();
}

TEST_F(SshSession, ThePromptChannelLivesAsLongAsTheConnection) {
    harness.trust(sshd);
    auto profile = EngineHarness::profile_for(sshd);
    // With the key trusted and the password stored, the login needs no answers, so the loop below
    // can simply discard what it receives.
    ASSERT_TRUE(harness.secrets->set(secrets::password_key(profile.id), std::string(kTestPassword)));
    auto [prompts, receiver] = runtime::make_channel<ssh::ConnectPrompt>();
    auto relay_ended = asio::co_spawn(
        harness.runtime().executor(),
        [](ssh::PromptReceiver r) -> asio::awaitable<void> {
            // An empty result ends the loop, which here means that the last sender is gone.
            while (co_await r.receive()) {
            }
        }(std::move(receiver)),
        asio::use_future);
    // The sender is moved in, so the test keeps none of its own that would hold the channel open
    // after the connection has ended.
    auto connected = harness.run(ssh::establish_session(profile, harness.options, harness.secrets, std::move(prompts)));
    ASSERT_TRUE(connected) << connected.error().render();
    EXPECT_EQ(relay_ended.wait_for(300ms), std::future_status::timeout);  // the live connection still holds a sender
    // Releases the only session pointer the test holds; the sender must go with it and end the
    // receiving loop.
    connected->reset();
    EXPECT_EQ(relay_ended.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace skelvane::testing
