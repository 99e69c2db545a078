/*
 * Turns two samples of running counters into percentages, transfer rates and a ranked process
 * list. derive_metrics first works out how many ticks the whole machine gathered, because
 * top_processes needs that number to scale each process's own ticks. Memory and swap come from the
 * newer sample alone. Differences are saturated or guarded by a comparison, so a counter that fell
 * does not wrap to a huge value.
 */
#include "monitor/figures.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace skelvane::monitor {
namespace {

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// IEEE total order as a signed integer key: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    // For a negative float the shift yields 0x7FFFFFFF, which flips all but the sign bit, so
    // larger magnitudes get smaller keys. -0 becomes -1, just below the 0 of +0; values with a
    // clear sign bit are unchanged.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

float percent(std::uint64_t part, std::uint64_t whole) {
    // `whole` must not be 0; both callers test it first.
    return static_cast<float>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

struct Ranked {
    std::int32_t cpu_key;
    float cpu_percent;
    std::uint64_t rss_bytes;
    std::size_t index;  // in the sample's process list
};

// Busier first, then more resident memory, then output order: the order of
// a stable sort by the first two keys.
bool ranks_before(const Ranked& a, const Ranked& b) {
    if (a.cpu_key != b.cpu_key) return a.cpu_key > b.cpu_key;
    if (a.rss_bytes != b.rss_bytes) return a.rss_bytes > b.rss_bytes;
    // std::partial_sort is not stable, so the index settles ties.
    return a.index < b.index;
}

std::vector<ProcRow> top_processes(const MetricsSample& previous, const MetricsSample& next,
                                   std::uint64_t total_delta) {
    std::unordered_map<std::uint32_t, std::uint64_t> previous_ticks;
    previous_ticks.reserve(previous.procs.size());
    for (const auto& proc : previous.procs) previous_ticks.emplace(proc.pid, proc.ticks);

    // The jiffies one core gathered in the interval.
    double per_core = static_cast<double>(total_delta) / std::max<std::uint32_t>(next.cores, 1);
    std::vector<Ranked> ranked;
    ranked.reserve(next.procs.size());
    for (std::size_t i = 0; i < next.procs.size(); ++i) {
        const auto& proc = next.procs[i];
        auto found = previous_ticks.find(proc.pid);
        // A process new since the last sample shows 0.
        auto before = found == previous_ticks.end() ? proc.ticks : found->second;
        // With 800 ticks over 8 cores, per_core is 100, and a process that gained 250 ticks shows
        // 250 %. Without a total delta the figure is 0 and nothing is divided.
        float cpu = per_core > 0 ? static_cast<float>(saturating_sub(proc.ticks, before) / per_core * 100.0) : 0.0f;
        ranked.push_back({total_order_key(cpu), cpu, proc.rss_pages * next.page_size, i});
    }
    auto kept = std::min(kTopProcesses, ranked.size());
    // Puts just the first `kept` rows in order; the rest are not read again.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), ranks_before);

    std::vector<ProcRow> top;
    top.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& row = ranked[i];
        top.push_back({next.procs[row.index].name, row.rss_bytes, next.procs[row.index].pid, row.cpu_percent});
    }
    return top;
}

}  // namespace

MonitorFigures derive_metrics(const MetricsSample& previous, const MetricsSample& next, double elapsed_secs) {
    MonitorFigures figures;

    std::uint64_t total_delta = 0;
    // If the total did not grow, total_delta stays 0, and so do the machine's and the processes'
    // CPU figures.
    if (next.cpu_total > previous.cpu_total) {
        total_delta = next.cpu_total - previous.cpu_total;
        auto idle_delta = saturating_sub(next.cpu_idle, previous.cpu_idle);
        double busy = (1.0 - static_cast<double>(idle_delta) / static_cast<double>(total_delta)) * 100.0;
        // 100 idle ticks out of 400 give 75 %. Idle can grow by more than the total when another
        // counter fell, which would make this negative without the clamp.
        figures.cpu_percent = static_cast<float>(std::clamp(busy, 0.0, 100.0));
    }
    figures.top = top_processes(previous, next, total_delta);

    if (next.swap_total_kb != 0) {
        figures.swap_percent = percent(saturating_sub(next.swap_total_kb, next.swap_free_kb), next.swap_total_kb);
    }
    figures.mem_used_kb = saturating_sub(next.mem_total_kb, next.mem_available_kb);
    if (next.mem_total_kb != 0) figures.mem_percent = percent(figures.mem_used_kb, next.mem_total_kb);

    // Also catches a NaN interval.
    double seconds = elapsed_secs >= 0.001 ? elapsed_secs : 0.001;
    figures.rx_per_sec = static_cast<double>(saturating_sub(next.net_rx_bytes, previous.net_rx_bytes)) / seconds;
    figures.tx_per_sec = static_cast<double>(saturating_sub(next.net_tx_bytes, previous.net_tx_bytes)) / seconds;
    return figures;
}

}  // namespace skelvane::monitor
