#pragma once
// The asynchronous I/O runtime: one io_context run by worker threads named
// "skelvane-io" (two in the program), and a separate pool for blocking work
// (secrets, key files, known_hosts, the agent, local files, image decoding),
// reached with run_blocking (runtime/blocking.hpp). Network tasks run as
// coroutines on the io_context; nothing here touches application state.
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <memory>
#include <thread>
#include <vector>

#include "core/error.hpp"

namespace skelvane::runtime {

inline constexpr int kIoThreads = 2;
// Threads of the blocking pool: transfers keep up to 16 files going at once,
// and flushes of files to the disk (which share the journal's commits when
// they overlap) must not queue behind each other.
inline constexpr int kBlockingThreads = 16;
inline constexpr const char* kIoThreadName = "skelvane-io";

class IoRuntime {
public:
    // Starts the worker threads; fails when a thread cannot be started or a
    // count is below one.
    static Result<std::unique_ptr<IoRuntime>> start(int io_threads = kIoThreads, int blocking_threads = kBlockingThreads);
    // Stops both pools and joins their threads; unfinished tasks are dropped.
    ~IoRuntime();
    IoRuntime(const IoRuntime&) = delete;
    IoRuntime& operator=(const IoRuntime&) = delete;

    asio::io_context& io() { return io_; }
    asio::any_io_executor executor() { return io_.get_executor(); }
    asio::thread_pool& blocking() { return blocking_; }

private:
    IoRuntime(int io_threads, int blocking_threads);

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::thread_pool blocking_;
    std::vector<std::jthread> threads_;
};

}  // namespace skelvane::runtime
