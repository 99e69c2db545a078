// The client's CPU for one monitor sample: decoding the script's output,
// parsing it, deriving the figures against the previous sample and pushing
// the histories. On this machine's real output and on a synthetic output of
// 10,000 processes; Google Benchmark's CPU column is the cost of one sample.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "core/text.hpp"
#include "fixtures/sshd.hpp"
#include "monitor/monitor_state.hpp"
#include "monitor/parse_metrics.hpp"
#include "monitor/script.hpp"

namespace skelvane::bench {
namespace {

using namespace std::chrono_literals;

// Runs the monitor script twice in a row, so that the pair holds the counters of two moments and
// one sample can be measured against the other.
std::array<std::string, 2> real_outputs() {
    std::array<std::string, 2> outputs;
    for (auto& output : outputs) {
        output = testing::run_program({"sh", "-c", std::string(monitor::MONITOR_SCRIPT)}, {}, true).output;
    }
    return outputs;
}

// Builds script output in which just the counters that a live machine would move depend on
// `cycle`: from cycle 0 to 1 the cpu line goes from 400000 to 401600, and eth0 gains 250,000
// received and 50,000 sent bytes. The other sections stay the same.
std::string synthetic_output(std::size_t processes, std::uint64_t cycle) {
    std::string text = "@@cpu\ncpu  " + std::to_string(400000 + cycle * 1600) +
                       " 0 100000 9000000 2000 0 300 0 0 0\n"
                       "@@mem\nMemTotal:       32000000 kB\nMemAvailable:   12000000 kB\nSwapTotal: 2000000 kB\n"
                       "SwapFree: 1500000 kB\n@@load\n3.10 2.80 2.50 4/1200 99999\n@@uptime\n864000.25 100000.00\n"
                       "@@cores\n16\n@@disk\n/dev/nvme0n1p2 490000000 210000000 255000000 46% /\n"
                       "/dev/nvme0n1p1 523248 6000 517248 2% /boot/efi\ntmpfs 16000000 1000 15999000 1% /run\n"
                       "@@net\n    lo: 1000 10 0 0 0 0 0 0 1000 10 0 0 0 0 0 0\n  eth0: " +
                       std::to_string(5000000000 + cycle * 250000) + " 4000000 0 0 0 0 0 0 " +
                       std::to_string(900000000 + cycle * 50000) +
                       " 3000000 0 0 0 0 0 0\n@@page\n4096\n@@host\nbench-host\nLinux 6.1.0-18-amd64\n@@procs\n";
    for (std::size_t pid = 1; pid <= processes; ++pid) {
        // The processor time grows by pid % 7 a cycle: pid 10 goes from 30 to 33, while pid 14
        // stays at 42 and so counts as idle.
        auto utime = std::to_string(pid * 3 + cycle * (pid % 7));
        text += std::to_string(pid) + " (worker-" + std::to_string(pid % 1000) + ") S 1 " + std::to_string(pid) + " " +
                std::to_string(pid) + " 0 -1 4194560 2000 0 10 0 " + utime + " 120 0 0 20 0 4 0 5000 800000000 " +
                std::to_string(1000 + pid % 5000) +
                " 18446744073709551615 1 1 0 0 0 0 0 4096 17922 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 0 0 0\n\n";
    }
    return text + "@@end\n";
}

void one_sample_per_iteration(benchmark::State& state, const std::array<std::string, 2>& outputs) {
    monitor::MonitorState monitor;
    // The clock is read once and then moved by hand, so derived rates see a steady two seconds
    // however fast the loop runs.
    auto stamp = monitor::Clock::now();
    std::size_t i = 0;
    for (auto _ : state) {
        // Decoding sits inside the timed loop on purpose. The index alternates 0, 1, 0, 1, so
        // consecutive samples differ.
        auto parsed = monitor::parse_metrics(decode_utf8_lossy(outputs[i++ % 2]));
        // After SkipWithError the loop has to be left by hand; the benchmark is then reported as
        // failed with the parser's message.
        if (!parsed) {
            state.SkipWithError(parsed.error().c_str());
            break;
        }
        stamp += 2s;
        monitor::apply_monitor_sample(monitor, std::make_shared<monitor::MetricsSample>(std::move(*parsed)), stamp);
    }
    state.counters["bytes"] = static_cast<double>(outputs[0].size());
    // There is no last sample if the first parse failed, hence the fallback to 0.
    state.counters["processes"] = monitor.last_sample ? static_cast<double>(monitor.last_sample->procs.size()) : 0;
}

void BM_RealOutput(benchmark::State& state) {
    // Google Benchmark may call this function several times while it looks for an iteration count;
    // being static, the outputs are made once and outside the timed loop.
    static const auto outputs = real_outputs();
    one_sample_per_iteration(state, outputs);
}
BENCHMARK(BM_RealOutput)->Unit(benchmark::kMicrosecond);

void BM_TenThousandProcesses(benchmark::State& state) {
    static const std::array<std::string, 2> outputs{synthetic_output(10000, 0), synthetic_output(10000, 1)};
    one_sample_per_iteration(state, outputs);
}
BENCHMARK(BM_TenThousandProcesses)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skelvane::bench

BENCHMARK_MAIN();
