#include "runtime/blocking.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <thread>

#include "runtime/io_runtime.hpp"

namespace skelvane::runtime {
namespace {

TEST(RunBlocking, RunsOnThePoolAndResumesOnTheTasksExecutor) {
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
