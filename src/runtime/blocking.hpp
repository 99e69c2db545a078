#pragma once
// Blocking work off the I/O threads (secrets, key files, known_hosts, the
// agent, local files, image decoding). `co_await run_blocking(f)` runs f() on
// the blocking pool and resumes the awaiting coroutine on its own executor,
// so a task on a connection's strand is back on that strand afterwards. A
// stalled call then holds up only the task that waits for it, never the I/O
// threads that carry every other connection.
//
//   auto key = co_await run_blocking([&] { return load_private_key(path, passphrase); });
//   auto image = co_await run_blocking(runtime.blocking(), [bytes] { return decode(bytes); });
//
// Without a pool named, the pool is found through the awaiting coroutine's
// execution context: IoRuntime installs its blocking pool there; a context
// without one (a bare io_context in a test) gets a one-thread pool of its own
// on first use.
//
// An exception escaping f (memory exhausted) becomes the error of f's Result
// when f returns one, with the exception's text; otherwise it is rethrown in
// the awaiting task.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/execution_context.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/query.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/error.hpp"

namespace skelvane::runtime {

class BlockingPool : public asio::execution_context::service {
public:
    using key_type = BlockingPool;
    static inline asio::execution_context::id id;

    // A pool of its own, for a context that was given none.
    explicit BlockingPool(asio::execution_context& context);
    // The given pool, which must outlive the context's use of it.
    BlockingPool(asio::execution_context& context, asio::thread_pool& pool);

    asio::thread_pool& pool() { return *pool_; }

private:
    void shutdown() override;

    std::unique_ptr<asio::thread_pool> own_;
    asio::thread_pool* pool_;
};

namespace detail {

// The value travels in an optional, so that a result type without a default
// state can stand empty beside an exception.
template <class R>
struct Completion {
    using signature = void(std::exception_ptr, std::optional<R>);
};
template <>
struct Completion<void> {
    using signature = void(std::exception_ptr);
};

template <class R>
inline constexpr bool is_result = std::is_constructible_v<R, std::unexpected<Error>>;

std::string exception_text(std::exception_ptr failure);

// Runs `f` on `pool`, then completes on the handler's own executor, which is
// kept busy meanwhile. An exception of `f` is handed to the waiting side.
template <class F, class Token>
auto async_run_blocking(asio::thread_pool::executor_type pool, F f, Token&& token) {
    using R = std::invoke_result_t<F&>;
    return asio::async_initiate<Token, typename Completion<R>::signature>(
        [pool](auto handler, F f) {
            auto home = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            asio::post(pool, [handler = std::move(handler), f = std::move(f), home = std::move(home)]() mutable {
                std::exception_ptr failure;
                if constexpr (std::is_void_v<R>) {
                    try {
                        f();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    asio::post(home,
                               [handler = std::move(handler), failure]() mutable { std::move(handler)(failure); });
                } else {
                    std::optional<R> result;
                    try {
                        result.emplace(f());
                    } catch (...) {
                        if constexpr (is_result<R>)
                            result.emplace(std::unexpected(Error(exception_text(std::current_exception()))));
                        else
                            failure = std::current_exception();
                    }
                    asio::post(home, [handler = std::move(handler), failure, result = std::move(result)]() mutable {
                        std::move(handler)(failure, std::move(result));
                    });
                }
            });
        },
        token, std::move(f));
}

}  // namespace detail

template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(asio::thread_pool& pool, F f) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        co_await detail::async_run_blocking(pool.get_executor(), std::move(f), asio::use_awaitable);
    } else {
        // Filled unless f threw, and then use_awaitable has thrown already.
        std::optional<R> result = co_await detail::async_run_blocking(pool.get_executor(), std::move(f), asio::use_awaitable);
        co_return std::move(*result);
    }
}

template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(F f) {
    auto executor = co_await asio::this_coro::executor;
    auto& pool = asio::use_service<BlockingPool>(asio::query(executor, asio::execution::context));
    co_return co_await run_blocking(pool.pool(), std::move(f));
}

}  // namespace skelvane::runtime
