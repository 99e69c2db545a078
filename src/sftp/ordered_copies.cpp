/*
 * Runs copies side by side yet reports the failure a one-by-one run would have met first. Each
 * copy, and each failure of the walk, takes the next order number; the lowest failed number is
 * kept in Shared, which the running coroutines own together with the OrderedCopies object. That
 * number stops the walk in start() and tells later copies to end, while earlier ones go on.
 * finish() waits until the running count is zero and then reads the kept error.
 */
#include "sftp/ordered_copies.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>

#include "sftp/client.hpp"
#include "sftp/transfer.hpp"

namespace skelvane::sftp {

namespace {
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// What start() returns once the transfer has failed; never reported, since
// the failure that stopped the walk comes first in the order.
std::unexpected<Error> stopped() { return fail("stopped"); }
}  // namespace

CheckFn copy_check(const TransferProgress& progress, CheckFn stop, bool& ended) {
    return [&progress, stop = std::move(stop), &ended]() -> Status {
        auto ok = check_cancelled(progress);
        if (ok) ok = stop();
        ended = !ok;
        return ok;
    };
}

struct OrderedCopies::Shared {
    std::mutex mutex;
    std::uint64_t next = 0;     // the order of the next copy or walk failure
    std::uint64_t running = 0;  // copies started and not yet ended
    std::atomic<std::uint64_t> first_failed{kNone};
    std::optional<Error> first_error;
    runtime::Sender<char> ended;  // one token per copy that ended

    // The caller holds `mutex`. A lower number replaces a higher one: if copy 5 fails and then
    // copy 2, the error of 2 stays, and a later failure of 4 is ignored.
    void record(std::uint64_t at, Error error) {
        if (at >= first_failed.load()) return;
        first_failed = at;
        first_error = std::move(error);
    }
};

OrderedCopies::OrderedCopies(std::shared_ptr<SftpClient> client)
    : client_(std::move(client)), shared_(std::make_shared<Shared>()) {
    auto [ended, ended_rx] = runtime::make_channel<char>();
    shared_->ended = std::move(ended);
    ended_ = std::move(ended_rx);
}

asio::awaitable<Status> OrderedCopies::start(Copy copy) {
    if (shared_->first_failed.load() != kNone) co_return stopped();
    auto slot = co_await client_->file_slot();
    std::uint64_t at = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // Asked again because a copy may have failed while this coroutine waited for its slot.
        // Check and numbering share one lock, so no number is given out after a recorded failure.
        if (shared_->first_failed.load() != kNone) co_return stopped();
        at = shared_->next++;
        ++shared_->running;
    }
    // The lambda captures nothing: its coroutine outlives the lambda object, so all it needs is
    // passed as parameters, which live in the coroutine frame.
    auto run = [](std::shared_ptr<Shared> shared, std::uint64_t at, FileSlot slot, Copy copy) -> asio::awaitable<void> {
        CheckFn stop = [shared, at]() -> Status {
            // With first_failed at 3, copies 4 and up stop, while 0 to 2 go on, since one of them
            // may still fail earlier in the order.
            if (at > shared->first_failed.load()) return stopped();
            return {};
        };
        Status done;
        try {
            done = co_await copy(std::move(stop));
        } catch (const std::exception& e) {
            // An exception becomes an ordinary failure, so the count below still drops and
            // finish() cannot wait for ever. The name is qualified because the member fail() would
            // hide the free function.
            done = ::skelvane::fail(e.what());
        }
        // The turn is given back before the end is announced, so no slot is still held by a copy
        // that finish() counts as ended.
        slot = FileSlot();
        std::lock_guard lock(shared->mutex);
        // Recorded before the count drops, under the same lock, so finish() sees the error once it
        // sees zero.
        if (!done) shared->record(at, std::move(done.error()));
        --shared->running;
        shared->ended.send(0);
    };
    asio::co_spawn(co_await asio::this_coro::executor, run(shared_, at, std::move(slot), std::move(copy)),
                   asio::detached);
    co_return Status{};
}

void OrderedCopies::fail(Error error) {
    std::lock_guard lock(shared_->mutex);
    shared_->record(shared_->next++, std::move(error));
}

asio::awaitable<Status> OrderedCopies::finish() {
    for (;;) {
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->running == 0) break;
        }
        // A token only wakes the loop; the count decides. Tokens left from copies that ended
        // earlier merely cause another look.
        co_await ended_.receive();
    }
    std::lock_guard lock(shared_->mutex);
    if (shared_->first_error) co_return std::unexpected(*shared_->first_error);
    co_return Status{};
}

}  // namespace skelvane::sftp
