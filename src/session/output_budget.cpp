#include "session/output_budget.hpp"

#include <asio/async_result.hpp>
#include <asio/use_awaitable.hpp>

namespace skelvane::session {

std::shared_ptr<OutputBudget> OutputBudget::create(std::size_t limit) {
    return std::shared_ptr<OutputBudget>(new OutputBudget(limit));
}

asio::awaitable<std::optional<OutputHold>> OutputBudget::take(std::size_t bytes) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) co_return std::nullopt;
            if (outstanding_ < limit_) {
                outstanding_ += bytes;
                auto self = shared_from_this();
                co_return OutputHold(self.get(), [self, bytes](const void*) { self->give_back(bytes); });
            }
        }
        co_await asio::async_initiate<const asio::use_awaitable_t<>, void(bool)>(
            [this](auto handler) {
                std::unique_lock lock(mutex_);
                if (closed_ || outstanding_ < limit_) {
                    lock.unlock();
                    runtime::detail::complete_now(std::move(handler), true);
                    return;
                }
                waiter_.park(std::move(handler));
            },
            asio::use_awaitable);
    }
}

void OutputBudget::give_back(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    outstanding_ -= bytes;
    auto resume = outstanding_ < limit_ ? waiter_.take() : nullptr;
    lock.unlock();
    if (resume) resume(true);
}

void OutputBudget::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    auto resume = waiter_.take();
    lock.unlock();
    if (resume) resume(true);
}

std::size_t OutputBudget::outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

}  // namespace skelvane::session
