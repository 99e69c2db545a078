#include "monitor/figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace skelvane::monitor {
namespace {

MetricsSample cpu_sample(std::uint64_t total, std::uint64_t idle, std::uint32_t cores = 4) {
    MetricsSample sample;
    sample.cpu_total = total;
    sample.cpu_idle = idle;
    sample.cores = cores;
    return sample;
}

TEST(DeriveMetrics, MachineCpu) {
    struct Case {
        std::uint64_t total0, idle0, total1, idle1;
        float percent;
    };
    const Case cases[] = {
        {1000, 800, 1400, 1000, 50}, {1000, 800, 1000, 900, 0},  // no time passed on the counters
        {1000, 800, 900, 700, 0},                                // counters went back: a reboot
        {1000, 800, 1100, 1000, 0},                              // idle grew faster than the total: clamped
        {1000, 900, 1100, 850, 100},                             // idle went back: counts as none
        {0, 0, 1000, 250, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total0 << "→" << c.total1);
        auto figures = derive_metrics(cpu_sample(c.total0, c.idle0), cpu_sample(c.total1, c.idle1), 2);
        EXPECT_FLOAT_EQ(figures.cpu_percent, c.percent);
    }
}

TEST(DeriveMetrics, ProcessesShareOfOneCoreAndTheTopEight) {
    auto before = cpu_sample(1000, 800);
    auto after = cpu_sample(1400, 1000);  // 4 cores: 100 jiffies a core
    after.page_size = 4096;
    // pid, ticks before (none: new), ticks after, rss pages
    struct Proc {
        std::uint32_t pid;
        std::optional<std::uint64_t> before;
        std::uint64_t after, rss;
    };
    const Proc procs[] = {
        {1, 100, 150, 10},          // 50 %
        {2, 0, 250, 1},             // 250 %: several threads, not capped
        {3, std::nullopt, 999, 1},  // new: 0
        {4, 10, 60, 20},            // 50 %, more memory than pid 1: before it
        {5, 500, 400, 1},           // ticks went back: 0
        {6, 0, 10, 5},              // 10 %
        {7, 0, 5, 1},
        {8, 0, 1, 1},
        {9, 0, 2, 1},
        {10, 0, 3, 1},
        {11, 0, 0, 7},  // 0 % with 7 pages
        {12, 0, 0, 7},  // equal in both keys: keeps output order
    };
    for (const auto& p : procs) {
        if (p.before) before.procs.push_back({"p" + std::to_string(p.pid), *p.before, p.rss, p.pid});
        after.procs.push_back({"p" + std::to_string(p.pid), p.after, p.rss, p.pid});
    }
    before.procs.push_back({"gone", 0, 1, 99});

    auto figures = derive_metrics(before, after, 2);
    std::vector<std::pair<std::uint32_t, float>> top;
    for (const auto& row : figures.top) top.emplace_back(row.pid, row.cpu_percent);
    EXPECT_EQ(top, (decltype(top){{2, 250}, {4, 50}, {1, 50}, {6, 10}, {7, 5}, {10, 3}, {9, 2}, {8, 1}}));
    EXPECT_EQ(figures.top[1].rss_bytes, 20u * 4096);
    EXPECT_EQ(figures.top[1].name, "p4");

    // Ties below the top eight: more memory first, then output order.
    auto idle = derive_metrics(after, after, 2);
    ASSERT_EQ(idle.top.size(), 8u);
    EXPECT_EQ(idle.top[0].pid, 4u);
    EXPECT_EQ(idle.top[1].pid, 1u);
    EXPECT_EQ(idle.top[2].pid, 11u);
    EXPECT_EQ(idle.top[3].pid, 12u);
    EXPECT_EQ(idle.top[4].pid, 6u);

    // No CPU time passed on the machine: every process 0, no division by 0.
    auto frozen = derive_metrics(before, cpu_sample(1000, 800), 2);
    EXPECT_TRUE(frozen.top.empty());
    after.cpu_total = before.cpu_total;
    for (const auto& row : derive_metrics(before, after, 2).top) EXPECT_EQ(row.cpu_percent, 0.0f);

    // Without a previous process list every process is new.
    for (const auto& row : derive_metrics(cpu_sample(0, 0), after, 2).top) EXPECT_EQ(row.cpu_percent, 0.0f);
}

TEST(DeriveMetrics, MemorySwapAndNetworkRates) {
    auto before = cpu_sample(0, 0);
    auto after = cpu_sample(0, 0);
    after.mem_total_kb = 8000000;
    after.mem_available_kb = 2000000;
    after.swap_total_kb = 1000;
    after.swap_free_kb = 750;
    before.net_rx_bytes = 1000000;
    after.net_rx_bytes = 3000000;
    before.net_tx_bytes = 500;
    after.net_tx_bytes = 400;  // went down
    auto figures = derive_metrics(before, after, 2);
    EXPECT_EQ(figures.mem_used_kb, 6000000u);
    EXPECT_FLOAT_EQ(figures.mem_percent, 75);
    EXPECT_FLOAT_EQ(figures.swap_percent, 25);
    EXPECT_DOUBLE_EQ(figures.rx_per_sec, 1000000);
    EXPECT_DOUBLE_EQ(figures.tx_per_sec, 0);

    // An interval of 0 (or none at all) divides by a millisecond.
    for (double elapsed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_DOUBLE_EQ(derive_metrics(before, after, elapsed).rx_per_sec, 2000000000);
    }

    after.mem_available_kb = 9000000;  // more available than in all: 0 used
    after.swap_total_kb = 0;
    auto odd = derive_metrics(before, after, 2);
    EXPECT_EQ(odd.mem_used_kb, 0u);
    EXPECT_EQ(odd.mem_percent, 0);
    EXPECT_EQ(odd.swap_percent, 0);
    after.mem_total_kb = 0;
    EXPECT_EQ(derive_metrics(before, after, 2).mem_percent, 0);

    // Extreme counters stay finite.
    after.net_rx_bytes = std::numeric_limits<std::uint64_t>::max();
    before.net_rx_bytes = 0;
    auto extreme = derive_metrics(before, after, 0);
    EXPECT_TRUE(std::isfinite(extreme.rx_per_sec));
    EXPECT_TRUE(std::isfinite(static_cast<float>(extreme.rx_per_sec)));
}

}  // namespace
}  // namespace skelvane::monitor
