#include "runtime/blocking.hpp"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>

#include <future>
#include <new>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "runtime/io_runtime.hpp"

namespace skelvane::runtime {
namespace {

using namespace std::chrono_literals;

TEST(RunBlocking, RunsOffTheIoThreadAndResumesOnTheCallersStrand) {
    auto rt = IoRuntime::start(1, 2).value();
    auto strand = asio::make_strand(rt->executor());
    struct Seen {
        std::thread::id io, blocking;
        bool back_on_strand = false;
        int value = 0;
    };
    auto seen = asio::co_spawn(
                    strand,
                    [&]() -> asio::awaitable<Seen> {
                        Seen seen;
                        seen.io = std::this_thread::get_id();
                        seen.value = co_await run_blocking([&] {
                            seen.blocking = std::this_thread::get_id();
                            return 42;
                        });
                        seen.back_on_strand = strand.running_in_this_thread();
                        co_return seen;
                    },
                    asio::use_future)
                    .get();
    EXPECT_EQ(seen.value, 42);
    EXPECT_NE(seen.blocking, seen.io);
    EXPECT_TRUE(seen.back_on_strand);
}

TEST(RunBlocking, AStalledCallHoldsUpOnlyItsOwnTask) {
    auto rt = IoRuntime::start(1, 2).value();
    std::binary_semaphore release(0);
    auto stalled = asio::co_spawn(rt->executor(), run_blocking([&] { release.acquire(); }), asio::use_future);
    // With one I/O thread, this runs only if the stalled call left it free.
    auto other = asio::co_spawn(
        rt->executor(), []() -> asio::awaitable<int> { co_return 7; }, asio::use_future);
    EXPECT_EQ(other.get(), 7);
    EXPECT_EQ(stalled.wait_for(0s), std::future_status::timeout);
    release.release();
    stalled.get();
}

TEST(RunBlocking, AnExceptionReachesTheWaitingTaskAndAVoidCallCompletes) {
    asio::io_context io;  // no runtime: a pool of its own
    bool ran = false;
    auto thrown = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<std::string> {
            co_await run_blocking([&] { ran = true; });
            try {
                co_await run_blocking([]() -> int { throw std::runtime_error("boom"); });
            } catch (const std::runtime_error& e) {
                co_return e.what();
            }
            co_return "nothing";
        },
        asio::use_future);
    io.run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(thrown.get(), "boom");
}

TEST(RunBlocking, OnAGivenPoolAnExceptionBecomesTheResultsError) {
    auto runtime = IoRuntime::start(1, 1);
    ASSERT_TRUE(runtime);
    IoRuntime& rt = **runtime;
    std::promise<std::tuple<std::thread::id, std::thread::id, std::thread::id, Result<int>, Result<int>>> done;
    asio::co_spawn(
        rt.io(),
        [&]() -> asio::awaitable<void> {
            const auto task_thread = std::this_thread::get_id();
            std::thread::id job_thread;
            Result<int> value = co_await run_blocking(rt.blocking(), [&]() -> Result<int> {
                job_thread = std::this_thread::get_id();
                return 42;
            });
            const auto resumed_thread = std::this_thread::get_id();
            Result<int> thrown = co_await run_blocking(rt.blocking(), []() -> Result<int> { throw std::bad_alloc(); });
            done.set_value({task_thread, job_thread, resumed_thread, value, thrown});
        },
        asio::detached);
    auto [task_thread, job_thread, resumed_thread, value, thrown] = done.get_future().get();
    EXPECT_NE(job_thread, task_thread);
    EXPECT_EQ(resumed_thread, task_thread);  // the only I/O thread
    EXPECT_EQ(value, 42);
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().render(), "std::bad_alloc");
}

}  // namespace
}  // namespace skelvane::runtime
