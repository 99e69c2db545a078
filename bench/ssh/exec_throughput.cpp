// Throughput of one exec channel on loopback, our engine against the ssh
// command-line client in the same run, in both directions:
//   download: the server runs "head -c N /dev/zero", the client reads it all;
//   upload:   the client writes N bytes into "cat > /dev/null".
// Prints each run and the median ratio (ours / ssh; above 1 is faster).
//
//   ssh_bench [--bytes N] [--runs R]      default: 1 GiB, 5 runs
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/bench_server.hpp"

namespace skelvane::bench {
namespace {

using testing::BenchServer;
using testing::median;
using testing::run_program;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens its own channel on the shared session and returns the number of bytes read, not a verdict:
// the caller compares it with what it asked for. The session is taken by value, so the coroutine
// holds it across every suspension.
asio::awaitable<Result<std::uint64_t>> download(std::shared_ptr<ssh::SshSession> session, std::uint64_t bytes) {
    auto channel = co_await session->open_session_channel();
    if (!channel) co_return std::unexpected(channel.error());
    std::string command = "head -c " + std::to_string(bytes) + " /dev/zero";
    if (auto sent = co_await channel->request_exec(std::move(command)); !sent) co_return std::unexpected(sent.error());
    std::vector<char> buffer(256 * 1024);
    std::uint64_t received = 0;
    for (;;) {
        auto n = co_await channel->read_some(buffer);
        // An empty read is the end of the output and the way out of the loop. A stream that stops
        // early therefore comes back as a smaller count.
        if (n == 0) break;
        received += n;
    }
    co_return received;
}

// Returns only once the channel has closed after the remote cat ended, so the measured time covers
// the server taking in the data and not just our writes.
asio::awaitable<Result<std::uint64_t>> upload(std::shared_ptr<ssh::SshSession> session, std::uint64_t bytes) {
    auto channel = co_await session->open_session_channel();
    if (!channel) co_return std::unexpected(channel.error());
    std::string command = "cat > /dev/null";
    if (auto sent = co_await channel->request_exec(std::move(command)); !sent) co_return std::unexpected(sent.error());
    const std::vector<char> block(256 * 1024, 'x');
    for (std::uint64_t sent = 0; sent < bytes;) {
        // The last block is cut to what is left: 1,000,000 bytes go out as three blocks of 262,144
        // and one of 213,568.
        auto n = std::min<std::uint64_t>(block.size(), bytes - sent);
        if (auto written = co_await channel->write(std::span(block.data(), n)); !written)
            co_return std::unexpected(written.error());
        sent += n;
    }
    (void)co_await channel->send_eof();
    // Starts as a failure, so a channel that closes without reporting an exit status is not taken
    // for a success.
    std::uint32_t status = 255;
    for (;;) {
        // The exit status is only noted here; the loop goes on until the channel is closed.
        auto message = co_await channel->next_message();
        if (message.kind == ssh::ChannelMessage::Kind::ExitStatus) status = message.exit_status;
        if (message.kind == ssh::ChannelMessage::Kind::Closed) break;
    }
    if (status != 0) co_return fail("cat exited with " + std::to_string(status));
    co_return bytes;
}

int run(std::uint64_t bytes, int runs) {
    BenchServer server;
    auto& harness = server.harness();
    auto session = server.session();
    // Puts each argument in single quotes for the local sh, so that the redirect in 'cat >
    // /dev/null' reaches the server instead of being done here. Arguments must not contain a
    // single quote themselves.
    auto shell_quoted_ssh = [&](const std::string& remote) {
        std::string line;
        for (const auto& arg : server.ssh_command({server.host()})) line += "'" + arg + "' ";
        return line + "'" + remote + "'";
    };

    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        for (bool up : {false, true}) {
            auto start = Clock::now();
            auto ours = up ? harness.run(upload(session, bytes)) : harness.run(download(session, bytes));
            const double our_seconds = seconds_since(start);
            // A transfer without an error still fails if the count is off.
            if (!ours || *ours != bytes) {
                std::fprintf(stderr, "engine %s failed: %s\n", up ? "upload" : "download",
                             ours ? "short transfer" : ours.error().render().c_str());
                return 1;
            }
            const auto count = std::to_string(bytes);
            // Upload data comes from a local head. A download ends in wc -c, so that only a number
            // has to be captured and not the data itself.
            const auto pipeline = up ? "head -c " + count + " /dev/zero | " + shell_quoted_ssh("cat > /dev/null")
                                     : shell_quoted_ssh("head -c " + count + " /dev/zero") + " | wc -c";
            start = Clock::now();
            auto theirs = run_program({"sh", "-c", pipeline});
            const double ssh_seconds = seconds_since(start);
            // A pipeline's status is that of its last command. For an upload that is ssh, but for
            // a download it is wc, so there the byte count is what reveals a failed ssh.
            if (theirs.status != 0 || (!up && std::strtoull(theirs.output.c_str(), nullptr, 10) != bytes)) {
                std::fprintf(stderr, "ssh %s failed\n", up ? "upload" : "download");
                return 1;
            }
            const double mb = static_cast<double>(bytes) / 1e6;
            // Dividing the times gives the ratio of the speeds: ssh in 4 s against ours in 2 s is
            // 2.00.
            const double ratio = ssh_seconds / our_seconds;
            ratios.push_back(ratio);
            std::printf("run %d %-8s engine %8.1f MB/s   ssh %8.1f MB/s   ratio %.2f\n", i + 1,
                        up ? "upload" : "download", mb / our_seconds, mb / ssh_seconds, ratio);
        }
    }
    // Both directions go into one median; five runs give ten ratios.
    std::printf("median ratio (engine / ssh): %.2f over %zu transfers of %llu bytes\n", median(ratios), ratios.size(),
                static_cast<unsigned long long>(bytes));
    return 0;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    std::uint64_t bytes = 1ull << 30;
    int runs = 5;
    // Options are read in pairs. An unknown flag is passed over with its value, and a last flag
    // without a value is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
    }
    // Text that is not a number parses as 0 and so ends here too.
    if (bytes == 0 || runs < 1) {
        std::fprintf(stderr, "usage: ssh_bench [--bytes N] [--runs R]\n");
        return 2;
    }
    return skelvane::bench::run(bytes, runs);
}
