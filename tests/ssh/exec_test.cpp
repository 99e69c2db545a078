/*
 * Checks commands, subsystems and tunnels over the channels of one SSH connection, above all how
 * they behave under flow control. The fixture connects before each test, and exec() runs a plain
 * command and collects its result. Tests that need the raw channel hand a coroutine to the
 * harness; it opens a channel, sends its request, then reads or writes at a chosen pace and
 * returns a value to check outside. Several tests use a second command or the session's state
 * afterwards to show that trouble on one channel leaves the connection usable.
 */
#include "ssh/exec.hpp"

#include <gtest/gtest.h>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/write.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <thread>

#include "fixtures/ssh_engine.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

struct ExecFixture : ConnectedTest {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use `session`
    // without checking it.
    void SetUp() override { ASSERT_TRUE(connect()); }
    Result<ssh::ExecOutput> exec(std::string command) { return harness.run(ssh::exec_command(*session, command)); }
};

TEST_F(ExecFixture, CollectsBothStreamsAndTheExitStatus) {
    // Output and errors travel as separate streams with no order between them at the source; the
    // pause makes the order of the two lines predictable.
    auto both = exec("echo out; sleep 0.1; echo err >&2; exit 5");
    ASSERT_TRUE(both) << both.error().render();
    EXPECT_EQ(both->output, "out\nerr\n");
    EXPECT_EQ(both->exit_status, 5u);

    auto stderr_only = exec("echo only-err >&2");
    ASSERT_TRUE(stderr_only) << stderr_only.error().render();
    EXPECT_EQ(stderr_only->output, "only-err\n");
    EXPECT_EQ(stderr_only->exit_status, 0u);

    // The shell kills itself, so there is no exit code to report. The status must then be empty,
    // which keeps it apart from a successful 0, and the output printed before is kept.
    auto killed = exec("echo before; kill -9 $$");
    ASSERT_TRUE(killed) << killed.error().render();
    EXPECT_EQ(killed->output, "before\n");
    EXPECT_EQ(killed->exit_status, std::nullopt);
}

// A reader that does not keep up: the inbox fills, libssh holds the rest and
// the server waits for window; nothing is lost or reordered.
TEST_F(ExecFixture, ASlowReaderGetsEveryByteInOrder) {
    // The session is passed by value, so the coroutine's frame shares ownership of it while it
    // runs.
    auto counted = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Result<std::string>> {
        auto channel = co_await s->open_session_channel();
        if (!channel) co_return std::unexpected(channel.error());
        std::string command = "seq 1 1500000; echo tail >&2; exit 7";
        (void)co_await channel->request_exec(std::move(command));
        // Nothing is read for a second, which gives the roughly 10.9 MB of numbers time to pile up
        // on both sides.
        asio::steady_timer pause(co_await asio::this_coro::executor, 1s);
        co_await pause.async_wait(asio::use_awaitable);
        std::string out, err, end;
        for (;;) {
            auto m = co_await channel->next_message();
            if (m.kind == ssh::ChannelMessage::Kind::Data) out += m.bytes;
            if (m.kind == ssh::ChannelMessage::Kind::ExtendedData) err += m.bytes;
            if (m.kind == ssh::ChannelMessage::Kind::ExitStatus) end += "exit " + std::to_string(m.exit_status);
            // Only the closing message ends the loop. The exit status is a message like the others
            // and does not mean that all data has been read.
            if (m.kind == ssh::ChannelMessage::Kind::Closed) break;
        }
        // The last 8 characters are "1500000" and its newline, so the result reads: byte count,
        // last number, error text, exit status. A lost tail or a missing status shows up in the
        // comparison.
        co_return std::to_string(out.size()) + " " + out.substr(out.size() - 8) + err + end;
    }(session));
    ASSERT_TRUE(counted) << counted.error().render();
    // The same sequence is counted by a local shell, which saves working out the size by hand; the
    // newline that wc adds is then removed.
    auto expected = run_program({"sh", "-c", "seq 1 1500000 | wc -c"}).output;
    expected.pop_back();
    EXPECT_EQ(*counted, expected + " 1500000\ntail\nexit 7");
}

// An honest server and a reader slower than it, as a busy interface reads:
// 64 KiB at a time with a pause between reads, for 150 MB. The inbox
// fills and is refilled many times over and libssh holds data throughout;
// however the reads and the server's sends interleave, the server never
// sends past the window we granted, so the stream must arrive whole.
TEST_F(ExecFixture, AnHonestServerIsNeverCutOffByASlowReader) {
    constexpr std::uint64_t kBytes = 150'000'000;
    struct Read {
        // What the coroutine reports: how much arrived, whether its content was intact, and why
        // the stream ended if it did not end normally.
        std::uint64_t bytes = 0;
        bool only_y = true;
        std::optional<std::string> failure;
    };
    auto read = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Result<Read>> {
        auto channel = co_await s->open_session_channel();
        if (!channel) co_return std::unexpected(channel.error());
        // The doubled backslash leaves \0 for tr, which turns the zero bytes into the letter y, so
        // a foreign or damaged byte can be told from good data.
        std::string command = "head -c " + std::to_string(kBytes) + " /dev/zero | tr '\\0' y";
        if (auto sent = co_await channel->request_exec(std::move(command)); !sent) co_return std::unexpected(sent.error());
        asio::steady_timer pause(co_await asio::this_coro::executor);
        // 150,000,000 bytes in pieces of at most 65,536 take at least 2,289 reads; with 2 ms after
        // each, the transfer is slowed by more than 4.5 s in all.
        std::vector<char> buffer(64 * 1024);
        Read read;
        for (;;) {
            const auto n = co_await channel->read_some(buffer);
            if (n == 0) break;
            read.bytes += n;
            // Only the first n bytes belong to this read; what lies behind them is left over from
            // earlier ones.
            read.only_y = read.only_y && std::all_of(buffer.begin(), buffer.begin() + static_cast<long>(n),
                                                     [](char c) { return c == 'y'; });
            pause.expires_after(2ms);
            co_await pause.async_wait(asio::use_awaitable);
        }
        // Asked after the loop, because a read of 0 bytes ends an orderly stream and a broken one
        // alike.
        read.failure = channel->failure();
        co_return read;
    }(session));
    ASSERT_TRUE(read) << read.error().render();
    EXPECT_FALSE(read->failure) << *read->failure;
    EXPECT_EQ(read->bytes, kBytes);
    EXPECT_TRUE(read->only_y);
    EXPECT_FALSE(session->is_closed());
}

TEST_F(ExecFixture, AStalledChannelDoesNotHoldUpTheOthers) {
    // Starts endless output that nobody reads. Returning the channel keeps it open after the
    // coroutine ends, so it stays stalled while the other command runs.
    auto stalled = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Result<ssh::Channel>> {
        auto channel = co_await s->open_session_channel();
        if (channel) {
            std::string command = "cat /dev/zero";
            (void)co_await channel->request_exec(std::move(command));
        }
        co_return channel;
    }(session));
    ASSERT_TRUE(stalled);
    std::this_thread::sleep_for(500ms);  // its inbox and window are full by now
    // The clock starts after the half-second wait, so only the second command is timed.
    const auto start = std::chrono::steady_clock::now();
    auto quick = exec("echo quick");
    ASSERT_TRUE(quick) << quick.error().render();
    EXPECT_EQ(quick->output, "quick\n");
    // Held up means until the stalled channel ends, which is never; the bound
    // only has to be far above a busy machine's round trip.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(ExecFixture, WritingToAClosedChannelSaysSoInTheInterfaceLanguage) {
    // The other tests here expect Russian texts, so the language is switched back before the first
    // assertion, which could leave the test early.
    i18n::set_current_language(i18n::Language::English);
    auto written = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Status> {
        auto channel = co_await s->open_session_channel();
        if (!channel) co_return std::unexpected(channel.error());
        // No command was requested on this channel; closing it from this side is enough to make
        // the later write fail.
        co_await channel->close();
        co_return co_await channel->write(std::string_view("late"));
    }(session));
    i18n::set_current_language(i18n::Language::Russian);
    ASSERT_FALSE(written);
    // Rendered after the language is Russian again, so the English text shows that the wording is
    // fixed when the error is created.
    EXPECT_EQ(written.error().render(), "channel closed");
}

// Past a limit the channel is closed and the command fails; the connection
// carries on.
TEST_F(ExecFixture, LimitsEndACommandThatRunsTooLongOrPrintsTooMuch) {
    // All three cases share one session, so the later ones also show that the connection outlived
    // the limits reached before them.
    auto limited = [&](std::string command, ssh::ExecLimits limits) {
        return harness.run(ssh::exec_command(*session, std::move(command), limits));
    };
    // The early output does not save the command: it is still running when its second is up, and
    // the result is an error without the text.
    auto slow = limited("echo early; sleep 60", {1000ms});
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().render(), "сервер не ответил за 1 с");

    // A time limit of 0 sets none, so only the size can end this one. 3,000,000 bytes exceed 1 <<
    // 20 = 1,048,576, and the sleep keeps the command from finishing first.
    auto chatty = limited("head -c 3000000 /dev/zero; sleep 60", {0ms, 1 << 20});
    ASSERT_FALSE(chatty);
    EXPECT_EQ(chatty.error().render(), "вывод команды превысил 1 МБ");

    // Exactly 1,048,576 bytes, the limit itself: reaching it is allowed, only going past it fails.
    auto exact = limited("head -c 1048576 /dev/zero", {60s, 1 << 20});
    ASSERT_TRUE(exact) << exact.error().render();
    EXPECT_EQ(exact->output.size(), 1u << 20);
    EXPECT_EQ(exact->exit_status, 0u);
}

TEST_F(ExecFixture, TheSftpSubsystemChannelCarriesTheProtocol) {
    auto version = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Result<std::string>> {
        auto channel = co_await s->open_session_channel();
        if (!channel) co_return std::unexpected(channel.error());
        std::string name = "sftp";
        auto started = co_await channel->request_subsystem(std::move(name));
        // Two failures are told apart by the result: an error means that the request could not be
        // made, a false value that the server turned it down.
        if (!started || !*started) co_return fail("subsystem refused");
        // The length is given because the packet contains zero bytes, at which a plain C string
        // would end. The first four bytes say that 5 more follow: one for the type and four for
        // the version.
        const std::string init{"\0\0\0\x05\x01\0\0\0\x03", 9};  // SSH_FXP_INIT, version 3
        if (auto written = co_await channel->write(init); !written) co_return std::unexpected(written.error());
        std::string reply;
        char buf[512];
        // The reply may arrive in pieces, so reading goes on until the 9 bytes of length, type and
        // version are there or the stream ends.
        while (reply.size() < 9) {
            auto n = co_await channel->read_some(buf);
            if (n == 0) break;
            reply.append(buf, n);
        }
        // The length prefix is left out of the comparison, since a server may append extensions
        // that change it.
        co_return reply.substr(4, 5);  // type and version
    }(session));
    ASSERT_TRUE(version) << version.error().render();
    EXPECT_EQ(*version, std::string("\x02\0\0\0\x03", 5));  // SSH_FXP_VERSION 3
}

// Shrinks the send buffer of this process's connections to `port`, so that
// the kernel takes a large write only in small parts.
void shrink_send_buffers(std::uint16_t port) {
    // The connection's socket is hidden inside the engine, so it is found by going through the
    // process's open descriptors, whose numbers are the entry names.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // Skips what is not a connected IPv4 socket. Files and listeners fail the call, and the
        // family must be known before the port field means anything.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) continue;
        if (ntohs(peer.sin_port) != port) continue;
        const int size = 4096;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
}

// A write larger than the socket takes at once: libssh keeps the rest, and it
// must reach the server without waiting for anything the server sends (the
// server answers only once it has it all).
TEST_F(ExecFixture, AWriteTheSocketCannotTakeAtOnceIsSentWhole) {
    // The fixture has already connected, so the socket exists and its peer port is the server's.
    shrink_send_buffers(sshd.port());
    auto counted = harness.run([](std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<Result<std::string>> {
        auto channel = co_await s->open_session_channel();
        if (!channel) co_return std::unexpected(channel.error());
        // head stops by itself after 1,000,000 bytes, so no end of input has to be sent, and wc
        // prints nothing until then. A lost remainder would leave both sides waiting.
        std::string command = "head -c 1000000 | wc -c";
        (void)co_await channel->request_exec(std::move(command));
        const std::string bytes(1000000, 'x');
        if (auto written = co_await channel->write(bytes); !written) co_return std::unexpected(written.error());
        std::string out;
        // Large enough for the short count that comes back; the loop below collects it until a
        // read returns 0.
        char buf[64];
        while (auto n = co_await channel->read_some(buf)) out.append(buf, n);
        co_return out;
    }(session));
    ASSERT_TRUE(counted) << counted.error().render();
    EXPECT_EQ(*counted, "1000000\n");
}

// An echo server on 127.0.0.1, one connection at a time.
class EchoServer {
public:
    // Port 0 lets the system choose a free one. The acceptor is listening before the thread
    // starts, so clients can connect once the constructor is done.
    EchoServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::jthread([this] {
            for (;;) {
                std::error_code ec;
                tcp::socket peer(io_);
                acceptor_.accept(peer, ec);
                if (ec) return;
                char buf[4096];
                for (;;) {
                    auto n = peer.read_some(asio::buffer(buf), ec);
                    // The end of the client's stream arrives as an error code; it ends only the
                    // inner loop, and the server goes on to the next client.
                    if (ec) break;
                    asio::write(peer, asio::buffer(buf, n), ec);
                }
            }
        });
    }
    // The thread returns to accept only after its current client has hung up, so a tunnel to this
    // server must be closed before the object goes.
    ~EchoServer() {
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);  // wakes the blocking accept
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    // Declared last, so it is destroyed and joined first, while the acceptor and the context it
    // uses still exist.
    std::jthread thread_;
};

TEST_F(ExecFixture, DirectTcpipReachesAServerBehindTheHostAndReportsARefusal) {
    EchoServer echo;
    auto echoed =
        harness.run([](std::shared_ptr<ssh::SshSession> s, std::uint16_t port) -> asio::awaitable<Result<std::string>> {
            // The originator is only information for the server about where the connection came
            // from; nothing listens there, and it need not match the target's address family.
            tcp::endpoint originator(asio::ip::make_address("::1"), 40000);
            auto channel = co_await ssh::open_direct_tcpip(*s, "127.0.0.1", port, originator);
            if (!channel) co_return std::unexpected(channel.error());
            std::string ping = "ping through the tunnel\n";
            if (auto written = co_await channel->write(ping); !written) co_return std::unexpected(written.error());
            std::string back;
            char buf[256];
            // The echo server does not hang up by itself, so the loop stops at the expected size;
            // waiting for the end of the stream would block.
            while (back.size() < ping.size()) {
                auto n = co_await channel->read_some(buf);
                if (n == 0) break;
                back.append(buf, n);
            }
            co_return back;
        }(session, echo.port()));
    ASSERT_TRUE(echoed) << echoed.error().render();
    EXPECT_EQ(*echoed, "ping through the tunnel\n");

    // Nothing listens on this port, so the SSH server itself fails to connect and refuses the
    // channel.
    const auto closed_port = free_local_port();
    auto refused = harness.run(
        [](std::shared_ptr<ssh::SshSession> s, std::uint16_t port) -> asio::awaitable<Result<ssh::Channel>> {
            tcp::endpoint originator(asio::ip::make_address("127.0.0.1"), 40001);
            co_return co_await ssh::open_direct_tcpip(*s, "127.0.0.1", port, originator);
        }(session, closed_port));
    ASSERT_FALSE(refused);
    // Only the part up to the colon is fixed; the reason after it comes from the server.
    EXPECT_TRUE(refused.error().render().starts_with(
        "сервер отказал в соединении с 127.0.0.1:" + std::to_string(closed_port) + ": "))
        << refused.error().render();
    // The refusal is a single message with no underlying error attached to it.
    EXPECT_EQ(refused.error().chain().size(), 1u);
}

}  // namespace
}  // namespace skelvane::testing
