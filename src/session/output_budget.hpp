#pragma once
// Output on its way to the interface, bounded per producer. A task that
// feeds the interface takes room for each event before it sends it and puts
// the event's hold inside; the bytes count as out until the interface drops
// the event (having consumed it, or because the session is gone). While the
// budget is spent the task waits, so a flood the interface cannot keep up
// with stays with the server, whose window closes, instead of in memory.
#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/channels.hpp"
#include "session/session_event.hpp"

namespace skelvane::session {

class OutputBudget : public std::enable_shared_from_this<OutputBudget> {
public:
    static std::shared_ptr<OutputBudget> create(std::size_t limit);

    // Waits while `limit` bytes or more are out, then counts `bytes` as out
    // (so one event may pass the limit). Nothing once closed. One waiting
    // producer at a time.
    asio::awaitable<std::optional<OutputHold>> take(std::size_t bytes);
    // The producer is ending: a waiting take returns nothing, and so does
    // every later one.
    void close();
    std::size_t outstanding() const;

private:
    explicit OutputBudget(std::size_t limit) : limit_(limit) {}
    void give_back(std::size_t bytes);

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::size_t outstanding_ = 0;
    bool closed_ = false;
    runtime::detail::Waiter<bool> waiter_;
};

}  // namespace skelvane::session
