#pragma once
// A session's monitor: the last good sample, the figures of the last two,
// short histories for the charts and the last failure. Lives as long as the
// session tab; changed only on the interface thread.
#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/figures.hpp"
#include "monitor/metrics_sample.hpp"

namespace skelvane::monitor {

// The latest kCapacity values, oldest first: 3 minutes at one sample every 2 s.
class HistoryRing {
public:
    static constexpr std::size_t kCapacity = 90;

    void push(float value);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // i = 0 is the oldest value kept.
    float operator[](std::size_t i) const { return values_[(start_ + i) % kCapacity]; }
    std::vector<float> to_vector() const;

private:
    std::array<float, kCapacity> values_{};
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

using Clock = std::chrono::steady_clock;

struct MonitorState {
    HistoryRing cpu_history;  // percent
    HistoryRing mem_history;  // percent
    HistoryRing rx_history;   // bytes per second
    HistoryRing tx_history;
    std::shared_ptr<const MetricsSample> last_sample;
    Clock::time_point last_sample_at;       // when its output arrived
    std::optional<MonitorFigures> figures;  // once two good samples were seen
    std::optional<std::string> last_error;  // of the last cycle, until a good one
};

// One value of each figure onto its ring.
void push_monitor_history(MonitorState& state, const MonitorFigures& figures);

// A cycle's result, stamped when the script's output arrived (not when the
// interface got round to it: two results applied in one late frame still
// give rates over the real interval). A failure only sets the error; a good
// sample after a good one derives figures over the time between their stamps.
void apply_monitor_sample(MonitorState& state, std::expected<std::shared_ptr<const MetricsSample>, std::string> result,
                          Clock::time_point arrived_at);

}  // namespace skelvane::monitor
