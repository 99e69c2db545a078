/*
 * Turns each monitor result into current figures and chart history. A good sample is compared with
 * the stored one, the figures go onto all four rings together, and the sample then becomes the
 * base for the next comparison.
 */
#include "monitor/monitor_state.hpp"

namespace skelvane::monitor {

void HistoryRing::push(float value) {
    if (size_ < kCapacity) {
        values_[(start_ + size_) % kCapacity] = value;
        ++size_;
    } else {
        // When full, start_ marks the oldest value: it is overwritten and the next slot becomes
        // oldest, so 89 wraps to 0.
        values_[start_] = value;
        start_ = (start_ + 1) % kCapacity;
    }
}

std::vector<float> HistoryRing::to_vector() const {
    std::vector<float> values;
    values.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) values.push_back((*this)[i]);
    return values;
}

void push_monitor_history(MonitorState& state, const MonitorFigures& figures) {
    state.cpu_history.push(figures.cpu_percent);
    state.mem_history.push(figures.mem_percent);
    state.rx_history.push(static_cast<float>(figures.rx_per_sec));
    state.tx_history.push(static_cast<float>(figures.tx_per_sec));
}

void apply_monitor_sample(MonitorState& state, std::expected<std::shared_ptr<const MetricsSample>, std::string> result,
                          Clock::time_point arrived_at) {
    if (!result) {
        // The stored sample and its stamp stay, so the next good sample gives rates across the
        // whole gap.
        state.last_error = std::move(result.error());
        return;
    }
    // A null sample changes nothing, not even last_error.
    if (!*result) return;
    if (state.last_sample) {
        // A stamp no later than the previous one counts as zero elapsed, never negative.
        auto elapsed = arrived_at > state.last_sample_at
                           ? std::chrono::duration<double>(arrived_at - state.last_sample_at).count()
                           : 0.0;
        auto figures = derive_metrics(*state.last_sample, **result, elapsed);
        push_monitor_history(state, figures);
        state.figures = std::move(figures);
    }
    // Replaced only after derive_metrics has read the old sample; a first sample just sets the
    // base.
    state.last_sample = std::move(*result);
    state.last_sample_at = arrived_at;
    state.last_error.reset();
}

}  // namespace skelvane::monitor
