#include "ssh/forwarded_channels.hpp"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <future>
#include <mutex>
#include <thread>

#include "core/log.hpp"
#include "fixtures/ssh_engine.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

// Answers every byte of a forwarded connection in upper case.
asio::awaitable<void> shout_back(ssh::Channel channel) {
    char buf[1024];
    for (;;) {
        auto n = co_await channel.read_some(buf);
        if (n == 0) co_return;
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
        if (!co_await channel.write(std::span<const char>(buf, n))) co_return;
    }
}

struct Originator {
    std::mutex mutex;
    std::string address;
    std::uint32_t port = 0;
};

ssh::RemoteForwardFn shouting_forward(asio::any_io_executor executor, std::shared_ptr<Originator> seen) {
    return std::make_shared<const std::function<void(ssh::Channel, std::string, std::uint32_t)>>(
        [executor, seen](ssh::Channel channel, std::string address, std::uint32_t port) {
            {
                std::lock_guard lock(seen->mutex);
                seen->address = std::move(address);
                seen->port = port;
            }
            asio::co_spawn(executor, shout_back(std::move(channel)), asio::detached);
        });
}

// What a client on the server's side gets back for `text` through port.
// Empty when the connection is refused or closed without an answer.
std::string talk(std::uint16_t port, const std::string& text, std::uint16_t* local_port = nullptr) {
    asio::io_context io;
    tcp::socket socket(io);
    std::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return {};
    if (local_port) *local_port = socket.local_endpoint().port();
    asio::write(socket, asio::buffer(text), ec);
    std::string reply(text.size(), '\0');
    asio::read(socket, asio::buffer(reply), ec);
    return ec ? std::string() : reply;
}

template <class T>
std::optional<T> within(std::future<T> future, std::chrono::seconds limit) {
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

using RemoteForward = ConnectedTest;

TEST_F(RemoteForward, ChannelsReachTheForwardOfTheirPortAndStopWhenItIsCancelled) {
    ASSERT_TRUE(connect());
    const auto port = free_local_port();
    auto bound = harness.run(session->request_remote_forward("127.0.0.1", port));
    ASSERT_TRUE(bound) << bound.error().render();
    EXPECT_EQ(*bound, port);
    auto seen = std::make_shared<Originator>();
    auto callback = shouting_forward(harness.runtime().executor(), seen);
    session->remote_forwards().insert(*bound, callback);

    std::uint16_t client_port = 0;
    EXPECT_EQ(talk(port, "hello over ssh", &client_port), "HELLO OVER SSH");
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->address, "127.0.0.1");
        EXPECT_EQ(seen->port, client_port);
    }

    // Registered with the server but not here: refused, the rest goes on.
    const auto unrouted = free_local_port();
    ASSERT_TRUE(harness.run(session->request_remote_forward("127.0.0.1", unrouted)));
    EXPECT_EQ(talk(unrouted, "anyone?"), "");
    auto still = harness.run(ssh::exec_command(*session, "echo alive"));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->output, "alive\n");

    session->remote_forwards().remove(port, callback);
    EXPECT_TRUE(harness.run(session->cancel_remote_forward("127.0.0.1", port)));
    EXPECT_EQ(talk(port, "gone?"), "");
}

// A server may open channels for ports nobody forwards without end: the log
// keeps the first and then the count at each tenfold, not a line each.
TEST_F(RemoteForward, RefusedChannelsAreLoggedOnceAndThenCounted) {
    ASSERT_TRUE(connect());
    const auto unrouted = free_local_port();
    ASSERT_TRUE(harness.run(session->request_remote_forward("127.0.0.1", unrouted)));

    auto records = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    records->set_pattern("%l|%v");
    auto logger = log::ssh();
    const auto level = logger->level();
    logger->set_level(spdlog::level::warn);
    logger->sinks().push_back(records);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(talk(unrouted, "anyone?"), "");
    // The last refusal is in once the connection still answers.
    auto still = harness.run(ssh::exec_command(*session, "true"));
    logger->sinks().pop_back();
    logger->set_level(level);
    ASSERT_TRUE(still);

    const auto port = std::to_string(unrouted);
    EXPECT_EQ(
        records->last_formatted(),
        (std::vector<std::string>{
            "warning|входящее соединение на непробрасываемый порт " + port + "\n",
            "warning|отклонено входящих соединений на непробрасываемые порты: 10 (последнее на порт " + port + ")\n"}));
}

TEST_F(RemoteForward, ARequestForPortZeroGetsTheBoundPortAndItsChannels) {
    ASSERT_TRUE(connect());
    auto bound = harness.run(session->request_remote_forward("127.0.0.1", 0));
    ASSERT_TRUE(bound) << bound.error().render();
    ASSERT_NE(*bound, 0u);
    auto seen = std::make_shared<Originator>();
    session->remote_forwards().insert(*bound, shouting_forward(harness.runtime().executor(), seen));
    EXPECT_EQ(talk(static_cast<std::uint16_t>(*bound), "any port"), "ANY PORT");
}

// libssh would read a bound port from whatever packet it decoded last; with
// another channel streaming meanwhile every port given must be the real one,
// and the stream must lose nothing.
TEST_F(RemoteForward, PortZeroAmongOtherTrafficGivesRealPorts) {
    ASSERT_TRUE(connect());
    constexpr std::uint64_t kStream = 64ull << 20;
    auto stream = asio::co_spawn(
        harness.runtime().executor(),
        [](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<std::uint64_t> {
            auto channel = co_await s->open_session_channel();
            if (!channel || !co_await channel->request_exec("head -c " + std::to_string(kStream) + " /dev/zero"))
                co_return 0;
            std::uint64_t received = 0;
            char buf[65536];
            while (auto n = co_await channel->read_some(buf)) received += n;
            co_return received;
        }(session),
        asio::use_future);
    auto callback = shouting_forward(harness.runtime().executor(), std::make_shared<Originator>());
    for (int i = 0; i < 10; ++i) {
        auto bound = harness.run(session->request_remote_forward("127.0.0.1", 0));
        ASSERT_TRUE(bound) << bound.error().render();
        session->remote_forwards().insert(*bound, callback);
        EXPECT_EQ(talk(static_cast<std::uint16_t>(*bound), "mine"), "MINE") << "port " << *bound;
    }
    EXPECT_EQ(within(std::move(stream), 60s), kStream);
}

// libssh keeps one slot for global-request replies; keepalives and forward
// requests racing for it must all get their own answers.
TEST_F(RemoteForward, ForwardRequestsAndKeepalivesShareOneQueue) {
    harness.options.keepalive_interval = 500ms;
    ASSERT_TRUE(connect());
    std::vector<std::uint16_t> ports;
    std::vector<std::future<Result<std::uint32_t>>> requests;
    // Spread over several keepalive intervals, two at a time.
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 2; ++j) {
            ports.push_back(free_local_port());
            requests.push_back(asio::co_spawn(harness.runtime().executor(),
                                              session->request_remote_forward("127.0.0.1", ports.back()),
                                              asio::use_future));
        }
        std::this_thread::sleep_for(50ms);
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        auto answer = within(std::move(requests[i]), 10s);
        ASSERT_TRUE(answer) << "request " << i << " got no answer";
        ASSERT_TRUE(*answer) << answer->error().render();
        EXPECT_EQ(**answer, ports[i]);
    }
    EXPECT_FALSE(session->is_closed());
}

}  // namespace
}  // namespace skelvane::testing
