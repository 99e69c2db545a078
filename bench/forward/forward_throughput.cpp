// Port forwarding on loopback, our engine against the ssh command line on the
// same sshd in the same run:
//   1. N bytes each way through a local forward ("upload": the client writes
//      into a sink; "download": a source writes to the client), against
//      `ssh -L` to the same sink and source; prints each transfer and the
//      median ratio (ssh's time / ours; above 1 is faster);
//   2. C concurrent connections through a SOCKS5 forward, each echoing B
//      random bytes: checks every byte, `active` back to 0 and `bytes` equal
//      to the total, and prints the time.
//
//   forward_bench [--bytes N] [--runs R] [--connections C] [--echo-bytes B]
//   default: 1 GiB, 3 runs, 100 connections, 1 MiB
#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/bench_server.hpp"
#include "fixtures/child_process.hpp"
#include "fixtures/tcp_peers.hpp"
#include "forward/start_forward.hpp"

namespace skelvane::bench {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
using testing::BenchServer;
using testing::TcpServer;
using Clock = std::chrono::steady_clock;
// With this token a co_await yields the error code as a value beside its result rather than
// throwing, so an end of stream or a reset is an ordinary value to test.
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);
constexpr std::size_t kBlock = 256 * 1024;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads everything, then ends its own stream.
asio::awaitable<void> sink(tcp::socket socket) {
    // The buffer lives in the coroutine frame across suspensions, and each read overwrites the
    // last, since the contents are not checked.
    std::vector<char> buffer(kBlock);
    for (;;) {
        auto [ec, n] = co_await socket.async_read_some(asio::buffer(buffer), kTuple);
        // The end of the client's stream arrives here as an error too, so it ends the loop like a
        // failure does.
        if (ec) break;
    }
    std::error_code ignored;
    // This end of stream is what an upload in transfer() waits for, so the timed upload covers
    // delivery to this side and not just writes into local socket buffers.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

// Writes `bytes` zeros, then ends its stream.
asio::awaitable<void> source(tcp::socket socket, std::uint64_t bytes) {
    const std::vector<char> block(kBlock, 0);
    for (std::uint64_t sent = 0; sent < bytes;) {
        // The last block is cut to what remains: 600,000 bytes go out as 262,144, 262,144 and
        // 75,712.
        const auto n = std::min<std::uint64_t>(block.size(), bytes - sent);
        auto [ec, written] = co_await asio::async_write(socket, asio::buffer(block.data(), n), kTuple);
        if (ec) co_return;
        sent += written;
    }
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

// One transfer through 127.0.0.1:port; true when every byte went through.
bool transfer(std::uint16_t port, bool upload, std::uint64_t bytes) {
    // The context is never run: every call on this socket is synchronous, so the transfer blocks
    // the calling thread.
    asio::io_context io;
    tcp::socket socket(io);
    std::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return false;
    std::vector<char> buffer(kBlock, 0);
    std::uint64_t moved = 0;
    if (upload) {
        while (moved < bytes) {
            const auto n = std::min<std::uint64_t>(buffer.size(), bytes - moved);
            // asio::write returns early only on an error, so without one `moved` grows by exactly
            // n.
            moved += asio::write(socket, asio::buffer(buffer.data(), n), ec);
            if (ec) return false;
        }
        // Closes only the sending half. The sink needs this end of stream to leave its read loop,
        // and the receiving half must stay open to see the sink's own end; without it both sides
        // would wait for each other.
        socket.shutdown(tcp::socket::shutdown_send, ec);
    }
    // Until the other side ends: the sink once it has read everything.
    for (;;) {
        const auto n = socket.read_some(asio::buffer(buffer), ec);
        // Only a download counts received bytes; for an upload `moved` already holds the bytes
        // sent.
        if (!upload) moved += n;
        if (ec) break;
    }
    // A reset fails the transfer even when the count matches, and the count catches a stream that
    // ended cleanly but too early.
    return ec == asio::error::eof && moved == bytes;
}

// Tries up to 1000 times with 10 ms between, so about ten seconds of sleeping before giving up.
// Each try is a real connection that is dropped at once, so the server behind the forward may see
// it as well.
bool wait_until_listening(std::uint16_t port) {
    for (int i = 0; i < 1000; ++i) {
        if (testing::TcpClient(port).connected()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int compare_with_ssh(BenchServer& server, std::uint64_t bytes, int runs) {
    TcpServer sink_server("127.0.0.1", sink);
    // `source` takes its socket and count by value, so the coroutine keeps its own copies and does
    // not depend on this lambda.
    TcpServer source_server("127.0.0.1", [bytes](tcp::socket s) { return source(std::move(s), bytes); });

    // In both port arrays index 0 is the download, leading to the source, and index 1 the upload,
    // leading to the sink.
    const std::uint16_t ours[2] = {testing::free_local_port(), testing::free_local_port()};
    std::vector<std::shared_ptr<forward::RunningForward>> forwards;
    for (int up = 0; up < 2; ++up) {
        config::PortForward spec{config::ForwardKind::Local,
                                 "127.0.0.1",
                                 ours[up],
                                 "127.0.0.1",
                                 up ? sink_server.port() : source_server.port(),
                                 true};
        auto started = server.harness().run(forward::start_forward(server.session(), spec));
        if (!started) throw std::runtime_error("forward: " + started.error().render());
        forwards.push_back(*started);
    }
    const std::uint16_t theirs[2] = {testing::free_local_port(), testing::free_local_port()};
    testing::ChildOptions ssh_options;
    // ExitOnForwardFailure makes ssh quit when it cannot bind a port, rather than stay up with a
    // forward missing. The -L order must match the indexes of `theirs`.
    ssh_options.argv = server.ssh_command(
        {"-N", "-o", "ExitOnForwardFailure=yes", "-L",
         std::to_string(theirs[0]) + ":127.0.0.1:" + std::to_string(source_server.port()), "-L",
         std::to_string(theirs[1]) + ":127.0.0.1:" + std::to_string(sink_server.port()), server.host()});
    testing::ChildProcess ssh(ssh_options);
    // ssh is a separate process that does not report when its ports are open, so they are probed
    // before any timing starts.
    if (!wait_until_listening(theirs[0]) || !wait_until_listening(theirs[1]))
        throw std::runtime_error("ssh -L did not start listening");

    std::vector<double> ratios;
    for (int run = 1; run <= runs; ++run) {
        for (int up = 0; up < 2; ++up) {
            auto start = Clock::now();
            if (!transfer(ours[up], up, bytes)) throw std::runtime_error("a transfer through the engine fell short");
            const double our_seconds = seconds_since(start);
            start = Clock::now();
            if (!transfer(theirs[up], up, bytes)) throw std::runtime_error("a transfer through ssh -L fell short");
            const double ssh_seconds = seconds_since(start);
            const double mb = static_cast<double>(bytes) / 1e6;
            // Each ratio pairs two transfers of the same run and direction: 2.0 s for the engine
            // and 2.5 s for ssh give 1.25.
            ratios.push_back(ssh_seconds / our_seconds);
            std::printf("run %d %-8s engine %8.1f MB/s   ssh -L %8.1f MB/s   ratio %.2f\n", run,
                        up ? "upload" : "download", mb / our_seconds, mb / ssh_seconds, ratios.back());
        }
    }
    // Uploads and downloads share one median, so 3 runs give 6 ratios.
    std::printf("median ratio (ssh -L time / engine time): %.2f over %zu transfers of %llu bytes\n",
                testing::median(ratios), ratios.size(), static_cast<unsigned long long>(bytes));
    return 0;
}

// One SOCKS5 client: CONNECT to 127.0.0.1:echo_port, then `bytes` random
// bytes out and back at the same time; true when all came back unchanged.
asio::awaitable<bool> echo_through_socks(std::uint16_t proxy, std::uint16_t echo_port, std::string payload) {
    auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    auto [connect_error] = co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), proxy}, kTuple);
    if (connect_error) co_return false;
    // The greeting (version 5, one method, no authentication) and the CONNECT request go out
    // together, without waiting for the method reply. The port is sent high byte first: 8080
    // becomes 0x1f, 0x90.
    const std::string request{
        5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, static_cast<char>(echo_port >> 8), static_cast<char>(echo_port & 0xff)};
    auto [write_error, w] = co_await asio::async_write(socket, asio::buffer(request), kTuple);
    // Two bytes of method reply and ten of CONNECT reply with an IPv4 address. Byte 1 is the
    // chosen method and byte 3 the reply code; both must be 0.
    std::string answer(12, '\0');
    auto [read_error, r] = co_await asio::async_read(socket, asio::buffer(answer), kTuple);
    if (write_error || read_error || answer[1] != 0 || answer[3] != 0) co_return false;

    std::string echoed(payload.size(), '\0');
    // Both lambdas capture by reference, which holds because this coroutine's frame stays alive
    // until the joint wait below finishes.
    auto send = [&]() -> asio::awaitable<void> {
        co_await asio::async_write(socket, asio::buffer(payload), kTuple);
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
    };
    auto receive = [&]() -> asio::awaitable<void> { co_await asio::async_read(socket, asio::buffer(echoed), kTuple); };
    // Sending and receiving must overlap: with a large payload, sending it all first could fill
    // the buffers with unread echo and stall both directions.
    co_await (send() && receive());
    char extra;
    // One more read must report the end of the stream, so surplus bytes after the payload also
    // fail the check.
    auto [end, n] = co_await socket.async_read_some(asio::buffer(&extra, 1), kTuple);
    co_return echoed == payload&& end == asio::error::eof;
}

int concurrent_socks(BenchServer& server, int connections, std::uint64_t bytes) {
    testing::EchoServer echo;
    const auto proxy = testing::free_local_port();
    // The destination port is 0 because each SOCKS5 client names its own target in its CONNECT
    // request.
    config::PortForward spec{config::ForwardKind::Dynamic, "127.0.0.1", proxy, "127.0.0.1", 0, true};
    auto started = server.harness().run(forward::start_forward(server.session(), spec));
    if (!started) throw std::runtime_error("SOCKS5 forward: " + started.error().render());
    const auto& stats = *(*started)->stats();

    asio::io_context io;
    // Atomic because the completion handlers run on four threads.
    std::atomic<int> good{0};
    const auto start = Clock::now();
    for (int i = 0; i < connections; ++i) {
        // Spawned before the threads start, so run() finds work waiting and does not return at
        // once. The payloads are built here, after the clock started, so the printed time includes
        // them.
        asio::co_spawn(io, echo_through_socks(proxy, echo.port(), testing::random_bytes(bytes, i + 1)),
                       [&good](std::exception_ptr, bool ok) { good += ok; });
    }
    std::vector<std::thread> threads;
    // run() returns once no work is left, so joining the threads waits for every connection to
    // finish.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&io] { io.run(); });
    for (auto& thread : threads) thread.join();
    const double seconds = seconds_since(start);
    // The engine may close its side slightly after the clients finish, so `active` gets up to
    // about 30 s to reach 0. The time was taken before this wait.
    for (int i = 0; i < 3000 && stats.active != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Each byte counts once on the way out and once on the way back: 100 connections of 1 MiB give
    // 209,715,200.
    const auto expected = 2 * bytes * static_cast<std::uint64_t>(connections);
    std::printf("%d SOCKS5 connections echoing %llu bytes each: %.2f s, %d intact, active %llu, bytes %llu of %llu\n",
                connections, static_cast<unsigned long long>(bytes), seconds, good.load(),
                static_cast<unsigned long long>(stats.active.load()),
                static_cast<unsigned long long>(stats.bytes.load()), static_cast<unsigned long long>(expected));
    return good == connections && stats.active == 0 && stats.bytes == expected ? 0 : 1;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    std::uint64_t bytes = 1ull << 30;
    int runs = 3;
    int connections = 100;
    std::uint64_t echo_bytes = 1 << 20;
    // Arguments are read in pairs: an unknown flag is skipped with its value, and a last flag
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
        if (flag == "--connections") connections = std::atoi(argv[i + 1]);
        if (flag == "--echo-bytes") echo_bytes = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // Text that is not a number parses as 0 and so also ends here.
    if (bytes == 0 || runs < 1 || connections < 1 || echo_bytes == 0) {
        std::fprintf(stderr, "usage: forward_bench [--bytes N] [--runs R] [--connections C] [--echo-bytes B]\n");
        return 2;
    }
    try {
        skelvane::testing::BenchServer server;
        // The speed comparison fails only by throwing; a low ratio does not change the exit
        // status, which comes from the SOCKS5 check.
        skelvane::bench::compare_with_ssh(server, bytes, runs);
        return skelvane::bench::concurrent_socks(server, connections, echo_bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "forward_bench: %s\n", e.what());
        return 1;
    }
}
