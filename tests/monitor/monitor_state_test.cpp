#include "monitor/monitor_state.hpp"

#include <gtest/gtest.h>

namespace skelvane::monitor {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<const MetricsSample> sample(std::uint64_t rx, std::uint64_t cpu_total = 0) {
    auto s = std::make_shared<MetricsSample>();
    s->net_rx_bytes = rx;
    s->cpu_total = cpu_total;
    return s;
}

TEST(HistoryRing, KeepsTheLatestNinetyOldestFirst) {
    HistoryRing ring;
    EXPECT_TRUE(ring.to_vector().empty());
    for (int i = 0; i < 90; ++i) ring.push(static_cast<float>(i));
    EXPECT_EQ(ring.size(), 90u);
    EXPECT_EQ(ring[0], 0.0f);
    ring.push(90);
    ring.push(91);
    auto values = ring.to_vector();
    ASSERT_EQ(values.size(), 90u);
    EXPECT_EQ(values.front(), 2.0f);
    EXPECT_EQ(values.back(), 91.0f);
    EXPECT_EQ(ring[89], 91.0f);
}

TEST(MonitorState, RatesAreTimedByWhenTheOutputArrived) {
    MonitorState state;
    auto t0 = Clock::now();

    apply_monitor_sample(state, std::unexpected(std::string("канал закрыт")), t0);
    EXPECT_EQ(state.last_error, "канал закрыт");
    EXPECT_FALSE(state.last_sample);

    apply_monitor_sample(state, sample(1000000), t0);
    EXPECT_TRUE(state.last_sample);
    EXPECT_FALSE(state.figures);
    EXPECT_FALSE(state.last_error);
    EXPECT_TRUE(state.rx_history.empty());

    // Two results applied in the same late frame still divide by the 2 s
    // between their arrivals, not by the moment between their application.
    apply_monitor_sample(state, sample(3000000), t0 + 2s);
    apply_monitor_sample(state, sample(5000000), t0 + 4s);
    ASSERT_TRUE(state.figures);
    EXPECT_DOUBLE_EQ(state.figures->rx_per_sec, 1000000);
    EXPECT_EQ(state.rx_history.to_vector(), (std::vector<float>{1000000, 1000000}));
    EXPECT_EQ(state.last_sample_at, t0 + 4s);

    // A failure keeps everything but sets the error; the next good sample
    // clears it and derives against the last good one.
    auto figures_before = state.figures->rx_per_sec;
    apply_monitor_sample(state, std::unexpected(std::string("сбой")), t0 + 6s);
    EXPECT_EQ(state.last_error, "сбой");
    EXPECT_EQ(state.figures->rx_per_sec, figures_before);
    EXPECT_EQ(state.rx_history.size(), 2u);
    apply_monitor_sample(state, sample(9000000), t0 + 8s);
    EXPECT_FALSE(state.last_error);
    EXPECT_DOUBLE_EQ(state.figures->rx_per_sec, 1000000);  // 4 MB over the 4 s since the last good one

    // A stamp that runs backwards counts as no time: a millisecond.
    apply_monitor_sample(state, sample(9001000), t0);
    EXPECT_DOUBLE_EQ(state.figures->rx_per_sec, 1000000);
}

TEST(MonitorState, HistoriesHoldNinetyDerivations) {
    MonitorState state;
    auto t0 = Clock::now();
    for (int i = 0; i <= 90; ++i) apply_monitor_sample(state, sample(0, 100u * i), t0 + i * 2s);
    EXPECT_EQ(state.cpu_history.size(), 90u);
    EXPECT_EQ(state.mem_history.size(), 90u);
    EXPECT_EQ(state.tx_history.size(), 90u);
    EXPECT_EQ(state.rx_history.size(), 90u);
    EXPECT_EQ(state.cpu_history[0], 100.0f);
    apply_monitor_sample(state, sample(2000, 100u * 91), t0 + 91 * 2s);
    EXPECT_EQ(state.rx_history.size(), 90u);
    EXPECT_EQ(state.rx_history[89], 1000.0f);
    EXPECT_EQ(state.rx_history[88], 0.0f);
}

}  // namespace
}  // namespace skelvane::monitor
