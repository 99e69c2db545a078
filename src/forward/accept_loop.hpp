#pragma once
// The listener of a local or SOCKS5 forward: accepts connections and starts
// each on a strand of its own until it is stopped. A failed accept (say, no
// descriptor left) is retried after a pause that starts at 10 ms and doubles
// up to 1 s, back to the start after a success, so the loop never spins. At
// the cap on open connections accepting pauses until one ends.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "forward/forward_stats.hpp"

namespace skelvane::forward {

// The pause before the next try after failures in a row.
class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{10};
    static constexpr std::chrono::milliseconds kLongest{1000};

    std::chrono::milliseconds next();
    void reset() { delay_ = {}; }

private:
    std::chrono::milliseconds delay_{};
};

class AcceptLoop : public std::enable_shared_from_this<AcceptLoop> {
public:
    using Strand = asio::strand<asio::any_io_executor>;
    // Serves one accepted connection; runs on the socket's own strand.
    using Serve = std::function<asio::awaitable<void>(asio::ip::tcp::socket, asio::ip::tcp::endpoint)>;

    // Starts accepting on `acceptor`, a listening acceptor bound to `strand`.
    // `stats` takes the text of each failed accept.
    static std::shared_ptr<AcceptLoop> start(Strand strand, asio::ip::tcp::acceptor acceptor, Serve serve,
                                             std::shared_ptr<ForwardStats> stats, std::size_t max_open);

    // Closes the listener; connections already accepted run on. Never waits;
    // any thread.
    void stop();

    std::uint64_t failed_accepts() const { return failed_accepts_.load(); }

private:
    AcceptLoop(Strand strand, asio::ip::tcp::acceptor acceptor, Serve serve, std::shared_ptr<ForwardStats> stats,
               std::size_t max_open);
    asio::awaitable<void> run();
    void connection_ended();

    Strand strand_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer pause_;
    Serve serve_;
    std::shared_ptr<ForwardStats> stats_;
    std::size_t max_open_;
    // ---- on the strand ----
    std::size_t open_ = 0;
    bool waiting_for_slot_ = false;
    bool stopped_ = false;
    Backoff backoff_;
    std::atomic<std::uint64_t> failed_accepts_{0};
};

}  // namespace skelvane::forward
