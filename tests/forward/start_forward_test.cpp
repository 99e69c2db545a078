#include "forward/start_forward.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/forward_harness.hpp"
#include "forward/connections.hpp"

namespace skelvane::testing {
namespace {

using config::ForwardKind;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using ForwardRemote = ForwardTest;

class ForwardLocal : public ForwardTest {
protected:
    // A local forward on `port` to the echo server, its destination given
    // with blanks around it (it is used trimmed).
    std::shared_ptr<forward::RunningForward> forward_to_echo() {
        return started(forward_spec(ForwardKind::Local, "127.0.0.1", port, " 127.0.0.1 ", echo.port()));
    }

    EchoServer echo;
    const std::uint16_t port = free_local_port();
};

TEST_F(ForwardLocal, CarriesBytesUnchangedBothWaysAndCountsThemAtTheEnd) {
    auto running = forward_to_echo();
    ASSERT_TRUE(running);
    const auto payload = random_bytes(300'000);
    TcpClient client(port);
    ASSERT_TRUE(client.connected());
    client.send(payload);
    // Our end of stream reaches the echo server, whose answer still comes back.
    client.shutdown_send();
    EXPECT_EQ(client.receive_all(), payload);
    EXPECT_EQ(client.last_end(), StreamEnd::Eof);

    const auto& stats = *running->stats();
    EXPECT_TRUE(eventually([&] { return stats.active == 0; }));
    EXPECT_EQ(stats.bytes, 2 * payload.size());
    EXPECT_EQ(stats.connections, 1u);
    EXPECT_EQ(stats.last_error(), "");
}

TEST_F(ForwardLocal, ABindFailureNamesTheListenHostAsStored) {
    for (std::string host : {"127.0.0.1", " 127.0.0.1 "}) {
        SCOPED_TRACE("[" + host + "]");
        const auto port = free_local_port();  // one for each try
        auto first = started(forward_spec(ForwardKind::Local, host, port));
        ASSERT_TRUE(first);
        EXPECT_TRUE(TcpClient(port).connected());  // bound to the trimmed host
        auto second = start(forward_spec(ForwardKind::Dynamic, host, port));
        ASSERT_FALSE(second);
        EXPECT_THAT(second.error().render(),
                    StartsWith("не удалось занять " + host + ":" + std::to_string(port) + ": "));
        EXPECT_THAT(second.error().render(), HasSubstr("in use"));
    }
}

TEST_F(ForwardLocal, AnInvalidSpecIsRefusedWithTheProblemAlone) {
    auto running = start(forward_spec(ForwardKind::Local, "127.0.0.1", 0));
    ASSERT_FALSE(running);
    EXPECT_EQ(running.error().render(), "Не указан порт прослушивания");
}

TEST_F(ForwardLocal, AResetAfterDataEndsWithoutErrorButCountsNothing) {
    auto running = forward_to_echo();
    ASSERT_TRUE(running);
    TcpClient client(port);
    client.send("ping");
    ASSERT_EQ(client.receive(4), "ping");
    client.reset();
    const auto& stats = *running->stats();
    EXPECT_TRUE(eventually([&] { return stats.active == 0; }));
    EXPECT_EQ(stats.bytes, 0u);
    EXPECT_EQ(stats.last_error(), "");
}

TEST_F(ForwardLocal, StoppingClosesTheListenerButNotTheOpenConnections) {
    auto running = forward_to_echo();
    ASSERT_TRUE(running);
    TcpClient open(port);
    open.send("one");
    ASSERT_EQ(open.receive(3), "one");
    const auto stats = running->stats();
    running.reset();
    EXPECT_TRUE(refused(port));
    open.send("two");
    EXPECT_EQ(open.receive(3), "two");
    open.shutdown_send();
    EXPECT_EQ(open.receive_all(), "");
    EXPECT_TRUE(eventually([&] { return stats->active == 0 && stats->bytes == 12; }));
}

TEST_F(ForwardLocal, ConnectionsEndWithTheSshConnection) {
    auto running = forward_to_echo();
    ASSERT_TRUE(running);
    TcpClient client(port);
    client.send("ping");
    ASSERT_EQ(client.receive(4), "ping");
    harness.run(session->disconnect());
    EXPECT_EQ(client.receive_all(), "");
    EXPECT_NE(client.last_end(), StreamEnd::TimedOut);
    EXPECT_TRUE(eventually([&] { return running->stats()->active == 0; }));
}

TEST_F(ForwardRemote, IsReachedFromTheServerSideUntilReleased) {
    EchoServer echo;
    const auto port = free_local_port();
    auto running = started(forward_spec(ForwardKind::Remote, " 127.0.0.1 ", port, " 127.0.0.1 ", echo.port()));
    ASSERT_TRUE(running);
    EXPECT_EQ(running->server_port(), port);
    // sshd listens on this machine, so its side of the forward is reachable here.
    TcpClient client(port);
    ASSERT_TRUE(client.connected());
    client.send("through the server");
    client.shutdown_send();
    EXPECT_EQ(client.receive_all(), "through the server");
    const auto stats = running->stats();
    EXPECT_TRUE(eventually([&] { return stats->active == 0 && stats->bytes == 36; }));

    running.reset();
    EXPECT_TRUE(refused(port));
    EXPECT_FALSE(session->remote_forwards().find(port));
}

// A result released on arrival (its entry removed meanwhile) stops the
// forward: the server gives the port up again, so it can be bound anew.
TEST_F(ForwardRemote, AHandleReleasedOnArrivalCancelsTheForwardOnTheServer) {
    const auto port = free_local_port();
    const auto spec = forward_spec(ForwardKind::Remote, "127.0.0.1", port);
    ASSERT_TRUE(started(spec));  // released at once
    EXPECT_TRUE(eventually([&] { return static_cast<bool>(start(spec)); }));
}

// A local forward whose channel the server refuses, a remote one whose
// destination refuses: each connection is closed unanswered, the forward runs on.
TEST_F(ForwardTest, AnUnreachableDestinationEndsOnlyItsConnection) {
    const auto closed = std::to_string(free_local_port());
    const std::pair<ForwardKind, std::string> cases[] = {
        {ForwardKind::Local, "сервер отказал в соединении с 127.0.0.1:" + closed + ": "},
        {ForwardKind::Remote, "не удалось подключиться к 127.0.0.1:" + closed + ": "},
    };
    for (const auto& [kind, error] : cases) {
        SCOPED_TRACE(error);
        const auto port = free_local_port();
        auto running = started(forward_spec(kind, "127.0.0.1", port, "127.0.0.1", std::stoi(closed)));
        ASSERT_TRUE(running);
        for (int i = 0; i < 2; ++i) {
            TcpClient client(port);
            ASSERT_TRUE(client.connected());
            client.send("anyone?");
            EXPECT_EQ(client.receive_all(), "");
            EXPECT_NE(client.last_end(), StreamEnd::TimedOut);  // closed, perhaps reset for the unread bytes
        }
        const auto& stats = *running->stats();
        EXPECT_TRUE(eventually([&] { return stats.active == 0 && stats.connections == 2; }));
        EXPECT_THAT(stats.last_error(), StartsWith(error));
        EXPECT_EQ(stats.bytes, 0u);
    }
}

TEST_F(ForwardRemote, ARefusalNamesTheTrimmedAddressAndThePort) {
    const auto port = free_local_port();
    asio::io_context io;
    asio::ip::tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), port});  // the server cannot bind it
    auto running = start(forward_spec(ForwardKind::Remote, " 127.0.0.1 ", port));
    ASSERT_FALSE(running);
    EXPECT_THAT(running.error().render(),
                StartsWith("сервер отказал в пробросе порта 127.0.0.1:" + std::to_string(port) + ": "));
    EXPECT_FALSE(session->remote_forwards().find(port));
}

// One callback per server port: a forward releasing a port another forward
// took over leaves that forward's routing alone, and still cancels its own
// listener on the server.
TEST_F(ForwardRemote, ReleasingKeepsAnotherForwardsRegistrationForThePort) {
    const auto port = free_local_port();
    auto running = started(forward_spec(ForwardKind::Remote, "127.0.0.1", port));
    ASSERT_TRUE(running);
    auto later = forward::remote_forward_callback(harness.runtime().executor(), "127.0.0.1", 9,
                                                  std::make_shared<forward::ForwardStats>());
    session->remote_forwards().insert(port, later);
    running.reset();
    EXPECT_TRUE(refused(port));
    EXPECT_EQ(session->remote_forwards().find(port), later);
}

}  // namespace
}  // namespace skelvane::testing
