#pragma once
// One run of the monitor script, parsed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace skelvane::monitor {

struct DiskSample {
    std::string mount;
    std::uint64_t total_kb = 0;  // never 0
    std::uint64_t used_kb = 0;
};

struct ProcSample {
    std::string name;         // control characters made visible
    std::uint64_t ticks = 0;  // user plus system time, clock ticks
    std::uint64_t rss_pages = 0;
    std::uint32_t pid = 0;
};

struct MetricsSample {
    std::vector<DiskSample> disks;  // in df order, each mount point once
    std::string hostname;
    std::string os;
    std::vector<ProcSample> procs;  // in output order
    std::uint64_t cpu_total = 0;    // jiffies of the first eight counters
    std::uint64_t cpu_idle = 0;     // idle plus iowait
    std::uint64_t mem_total_kb = 0;
    std::uint64_t mem_available_kb = 0;
    std::uint64_t swap_total_kb = 0;
    std::uint64_t swap_free_kb = 0;
    double uptime_secs = 0;          // always finite
    std::uint64_t net_rx_bytes = 0;  // every interface but "lo"
    std::uint64_t net_tx_bytes = 0;
    std::uint64_t page_size = 4096;
    std::array<float, 3> load{};  // 1, 5 and 15 minutes; always finite
    std::uint32_t cores = 1;      // never 0
};

}  // namespace skelvane::monitor
