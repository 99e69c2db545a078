#pragma once
// The monitor's sampler: runs the monitor script on the session's connection
// one run after another while the monitor view is shown, and reports each
// run as a MonitorSample event.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "monitor/script.hpp"
#include "session/event_sink.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::session {

struct MonitorOptions {
    std::string command{monitor::MONITOR_SCRIPT};
    // From the end of one run to the start of the next.
    std::chrono::milliseconds period{2000};
    // A run that takes longer (df on an unreachable network mount never
    // returns) is abandoned, its channel closed, and reported as failed.
    std::chrono::milliseconds time_limit{30000};
    // More output than this fails the run.
    std::size_t max_output = std::size_t{64} << 20;
};

// Runs while `running` is true, checked before each run: a run already
// started is finished and reported first. A failed run on a closed
// connection is reported and ends the task. Each next run waits until the
// interface has taken the last sample, so a window that does not draw never
// piles samples up.
asio::awaitable<void> monitor_sample_task(EventSink sink, std::shared_ptr<std::atomic<bool>> running,
                                          std::shared_ptr<ssh::SshSession> session, MonitorOptions options = {});

// A session tab's hold on its sampler, driven from the interface thread:
// started when the monitor view shows on a connected session, stopped when
// the view is left or the connection shut down.
class MonitorSampler {
public:
    MonitorSampler() = default;
    // A sampler that goes (its tab closed or dropped) stops its task, which
    // would otherwise keep the connection open.
    ~MonitorSampler() { stop(); }
    MonitorSampler(MonitorSampler&& other) noexcept = default;
    MonitorSampler& operator=(MonitorSampler&& other) noexcept {
        if (this != &other) {
            stop();
            running_ = std::move(other.running_);
        }
        return *this;
    }

    // Nothing while a sampler was started and not stopped, or without a connection.
    void start(const asio::any_io_executor& executor, EventSink sink, std::shared_ptr<ssh::SshSession> session,
               MonitorOptions options = {});
    // The sampler ends before its next run; a new start() begins another.
    void stop();
    bool started() const { return static_cast<bool>(running_); }

private:
    std::shared_ptr<std::atomic<bool>> running_;
};

}  // namespace skelvane::session
