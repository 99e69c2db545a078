#pragma once
// What the monitor view shows, derived from two consecutive samples.
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/metrics_sample.hpp"

namespace skelvane::monitor {

struct ProcRow {
    std::string name;
    std::uint64_t rss_bytes = 0;
    std::uint32_t pid = 0;
    float cpu_percent = 0;  // of one core: a busy multi-threaded process exceeds 100
};

inline constexpr std::size_t kTopProcesses = 8;

struct MonitorFigures {
    std::vector<ProcRow> top;  // at most kTopProcesses, busiest first
    std::uint64_t mem_used_kb = 0;
    double rx_per_sec = 0;  // bytes
    double tx_per_sec = 0;
    float cpu_percent = 0;  // whole machine, 0..100
    float mem_percent = 0;
    float swap_percent = 0;
};

// Figures over `elapsed_secs` between the two samples (at least 1 ms is
// assumed). Counters that went down (a reboot, a wrap, a removed interface)
// count as no change. Every figure is finite.
MonitorFigures derive_metrics(const MetricsSample& previous, const MetricsSample& next, double elapsed_secs);

}  // namespace skelvane::monitor
