// How long a key typed into a flooded shell takes to reach the process on
// the server. The shell runs on the private sshd through the engine's shell
// task; this program consumes its output as a session tab does (a terminal
// fed within the per-frame budget, one frame every 16 ms, the output's room
// given back once fed). Each try starts a flood, waits until it flows, then
// types and times until the remote process reports (the server's clock is
// this machine's):
//   ctrl-c/yes  Ctrl+C into `yes` (the trap of its shell records the time)
//   ctrl-c/cat  Ctrl+C into `cat` of a large file
//   key/yes     one key into `read` while `yes` floods in the background
// Prints p50, p99 and max per kind.
//
//   keys_bench [--tries N]      default: 50
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/app_events.hpp"
#include "fixtures/bench_server.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "session/shell_task.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFrame = 16ms;
constexpr auto kFeedBudget = 6ms;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A session tab's side of the shell: events in, the terminal fed within the
// frame's budget, the output's room given back once fed.
struct Tab {
    explicit Tab(testing::AppEvents& e) : events(e) {}
    testing::AppEvents& events;
    terminal::Terminal term = terminal::new_terminal(120, 40, 1000);
    std::uint64_t queued = 0;
    std::deque<std::pair<std::uint64_t, session::OutputHold>> holds;
    std::string tail;  // the last bytes received, to find a marker across events

    void frame() {
        const auto start = Clock::now();
        while (auto message = events.next_message(0ms)) {
            auto* shell = std::get_if<session::events::ShellOutput>(&message->event);
            if (!shell) continue;
            auto* data = std::get_if<session::ShellData>(&shell->event);
            if (!data) continue;
            term.queue_output(data->bytes);
            queued += data->bytes.size();
            holds.emplace_back(queued, std::move(data->hold));
            tail += data->bytes;
            if (tail.size() > 256) tail.erase(0, tail.size() - 256);
        }
        term.feed_queued(kFeedBudget);
        const std::uint64_t consumed = queued - term.queued_bytes();
        while (!holds.empty() && holds.front().first <= consumed) holds.pop_front();
        const auto spent = Clock::now() - start;
        if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
    }
    std::uint64_t consumed() const { return queued - term.queued_bytes(); }
};

struct Kind {
    std::string name;
    std::string start;  // the command line that floods, with M for the marker file
    std::string key;
};

double percentile(std::vector<double> values, double p) {
    std::ranges::sort(values);
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int run(int tries) {
    testing::BenchServer server;
    testing::TempDir dir;
    testing::give_to_test_user(dir.path());
    {
        std::ofstream big(dir / "big.txt");
        const std::string line(79, 'c');
        for (int i = 0; i < 800'000; ++i) big << line << '\n';
    }
    testing::give_to_test_user(dir / "big.txt");
    const std::string big = (dir / "big.txt").string();
    const std::vector<Kind> kinds{
        {"ctrl-c/yes", "sh -c 'trap \"date +%s%N > M; exit\" INT; yes'\n", "\x03"},
        {"ctrl-c/cat", "sh -c 'trap \"date +%s%N > M; exit\" INT; while :; do cat " + big + "; done'\n", "\x03"},
        {"key/yes", "yes & Y=$!; read -rsn1 K; date +%s%N > M; kill $Y; wait $Y 2>/dev/null\n", "q"},
    };

    testing::AppEvents events;
    auto [input, receiver] = runtime::make_channel<session::ShellInput>();
    asio::co_spawn(server.harness().runtime().executor(),
                   session::shell_channel_task(events.sink(), server.session(), std::move(receiver), 120, 40),
                   asio::detached);
    Tab tab(events);
    int next_marker = 0;
    // Types `line` and runs frames until `done` or `limit` frames passed.
    auto frames_until = [&](auto done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) tab.frame();
        return done();
    };
    auto settle = [&] {
        const std::string mark = "SETTLED" + std::to_string(++next_marker);
        input.send(session::shell_input::Data{"echo SET''TLED" + std::to_string(next_marker) + "\n"});
        return frames_until([&] { return tab.tail.find(mark) != std::string::npos; }, 60 * 60);
    };
    if (!settle()) {
        std::fprintf(stderr, "the shell never answered\n");
        return 1;
    }

    int status = 0;
    for (const auto& kind : kinds) {
        std::vector<double> ms;
        for (int t = 0; t < tries; ++t) {
            const fs::path marker = dir / ("m" + std::to_string(++next_marker));
            std::string line = kind.start;
            line.replace(line.find('M'), 1, marker.string());
            const auto before = tab.consumed();
            input.send(session::shell_input::Data{line});
            // The flood flows: more than the budget has gone through.
            if (!frames_until([&] { return tab.consumed() > before + 8 * 1024 * 1024; }, 60 * 60)) {
                std::fprintf(stderr, "%s: no flood\n", kind.name.c_str());
                return 1;
            }
            const auto sent = now_ns();
            input.send(session::shell_input::Data{kind.key});
            if (!frames_until([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 60 * 60)) {
                std::fprintf(stderr, "%s: the key never arrived\n", kind.name.c_str());
                return 1;
            }
            std::int64_t seen = 0;
            std::ifstream(marker) >> seen;
            ms.push_back(static_cast<double>(seen - sent) / 1e6);
            if (!settle()) {
                std::fprintf(stderr, "%s: the shell never came back\n", kind.name.c_str());
                return 1;
            }
        }
        std::printf("%-11s tries %3d  p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms\n", kind.name.c_str(), tries,
                    percentile(ms, 0.5), percentile(ms, 0.99), *std::ranges::max_element(ms));
        std::fflush(stdout);
    }
    input.send(session::shell_input::Close{});
    return status;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    int tries = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--tries") tries = std::atoi(argv[i + 1]);
    }
    if (tries < 1) tries = 1;
    return skelvane::bench::run(tries);
}
