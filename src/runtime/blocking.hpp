#pragma once
// Blocking work (local files, image decoding) awaited from a task: the job
// runs on the blocking pool and the task resumes on its own executor, so no
// I/O thread is ever held up by it.
//
//   auto image = co_await run_blocking(runtime.blocking(), [bytes] { return decode(bytes); });
//
// The job returns a Result; an exception escaping it (memory exhausted)
// becomes that Result's error with the exception's text.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/error.hpp"

namespace skelvane::runtime {

template <class Job, class Token = asio::use_awaitable_t<>>
auto run_blocking(asio::thread_pool& pool, Job job, Token&& token = {}) {
    using R = std::invoke_result_t<Job&>;
    static_assert(std::is_constructible_v<R, std::unexpected<Error>>, "the job must return a Result");
    return asio::async_initiate<Token, void(R)>(
        [&pool](auto handler, Job job) {
            auto work = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            asio::post(pool, [job = std::move(job), handler = std::move(handler), work = std::move(work)]() mutable {
                std::optional<R> result;
                try {
                    result.emplace(job());
                } catch (const std::exception& e) {
                    result.emplace(std::unexpected(Error(e.what())));
                }
                asio::post(work, [handler = std::move(handler), result = std::move(*result)]() mutable {
                    std::move(handler)(std::move(result));
                });
            });
        },
        token, std::move(job));
}

}  // namespace skelvane::runtime
