/*
 * Accepts connections in one coroutine and hands each to a task on a fresh strand, while the
 * bookkeeping stays on the loop's own strand. start() spawns run(), stop() posts its work to that
 * strand, and ended connections report there through connection_ended(), so the plain counters and
 * flags need no lock. One timer serves both as the retry delay and as the signal that a slot is
 * free.
 */
#include "forward/accept_loop.hpp"

#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace skelvane::forward {
namespace {

using asio::ip::tcp;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace

std::chrono::milliseconds Backoff::next() {
    // From zero the results run 10, 20, 40 up to 640, then min(1280, 1000) holds them at 1000 ms.
    delay_ = delay_.count() == 0 ? kFirst : std::min(delay_ * 2, kLongest);
    return delay_;
}

std::shared_ptr<AcceptLoop> AcceptLoop::start(Strand strand, tcp::acceptor acceptor, Serve serve,
                                              std::shared_ptr<ForwardStats> stats, std::size_t max_open) {
    std::shared_ptr<AcceptLoop> loop(
        new AcceptLoop(strand, std::move(acceptor), std::move(serve), std::move(stats), max_open));
    asio::co_spawn(strand, loop->run(), asio::detached);
    return loop;
}

AcceptLoop::AcceptLoop(Strand strand, tcp::acceptor acceptor, Serve serve, std::shared_ptr<ForwardStats> stats,
                       std::size_t max_open)
    : strand_(std::move(strand)),
      acceptor_(std::move(acceptor)),
      pause_(strand_),
      serve_(std::move(serve)),
      stats_(std::move(stats)),
      max_open_(max_open) {}

void AcceptLoop::stop() {
    asio::post(strand_, [self = shared_from_this()] {
        self->stopped_ = true;
        std::error_code ignored;
        self->acceptor_.close(ignored);
        // Wakes run() from either kind of pause; closing the acceptor has already ended a pending
        // accept.
        self->pause_.cancel();
    });
}

asio::awaitable<void> AcceptLoop::run() {
    // The coroutine holds the loop itself, so the caller may drop its pointer while an accept is
    // pending.
    auto self = shared_from_this();
    while (!stopped_) {
        if (open_ >= max_open_) {
            waiting_for_slot_ = true;
            // This never expires by itself: connection_ended() or stop() cancels the wait, and the
            // loop then tests both conditions again.
            pause_.expires_at(asio::steady_timer::time_point::max());
            co_await pause_.async_wait(kTuple);
            waiting_for_slot_ = false;
            continue;
        }
        asio::any_io_executor connection_strand = asio::make_strand(strand_.get_inner_executor());
        auto [ec, socket] = co_await acceptor_.async_accept(connection_strand, kTuple);
        // Tested before ec, because the close in stop() fails the pending accept and that must not
        // count as an error.
        if (stopped_) break;
        if (ec) {
            ++failed_accepts_;
            stats_->record_error("accept: " + ec.message());
            pause_.expires_after(backoff_.next());
            co_await pause_.async_wait(kTuple);
            continue;
        }
        backoff_.reset();
        // A client that has already gone yields an empty endpoint here instead of an exception.
        std::error_code no_peer;
        auto peer = socket.remote_endpoint(no_peer);
        ++open_;
        // The completion runs on strand_ whether the task returned or threw, so the count drops
        // without a lock.
        asio::co_spawn(connection_strand, serve_(std::move(socket), peer),
                       asio::bind_executor(strand_, [self](std::exception_ptr) { self->connection_ended(); }));
    }
    std::error_code ignored;
    acceptor_.close(ignored);
}

void AcceptLoop::connection_ended() {
    --open_;
    // The same timer paces retries, so cancelling it without this test would cut a backoff short.
    if (waiting_for_slot_) pause_.cancel();
}

}  // namespace skelvane::forward
