/*
 * Keeps a forward's latest error behind a mutex, since a string cannot be replaced atomically,
 * while OpenConnection counts through atomics.
 */
#include "forward/forward_stats.hpp"

namespace skelvane::forward {

void ForwardStats::record_error(std::string text) {
    std::lock_guard lock(mutex_);
    last_error_ = std::move(text);
}

std::string ForwardStats::last_error() const {
    std::lock_guard lock(mutex_);
    return last_error_;
}

OpenConnection::OpenConnection(ForwardStats& stats) : stats_(stats) {
    // Relaxed order is enough, as the counters publish no other data.
    stats_.active.fetch_add(1, std::memory_order_relaxed);
    stats_.connections.fetch_add(1, std::memory_order_relaxed);
}

OpenConnection::~OpenConnection() { stats_.active.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace skelvane::forward
