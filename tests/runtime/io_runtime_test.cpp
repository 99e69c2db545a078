#include "runtime/io_runtime.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace skelvane::runtime {
namespace {

// The threads of this process that carry the I/O runtime's name.
int named_io_threads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == kIoThreadName) ++count;
    }
    return count;
}

// A thread names itself once it runs, and its /proc entry outlives the join
// by a moment (the kernel wakes the joiner before it reaps the task): wait
// for the count to settle.
int settled_io_threads(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (named_io_threads() != expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return named_io_threads();
}

TEST(IoRuntime, RunsAsManyNamedWorkerThreadsAsAskedFor) {
    for (int threads : {1, 2, 3}) {
        auto rt = IoRuntime::start(threads, 1);
        ASSERT_TRUE(rt);
        EXPECT_EQ(settled_io_threads(threads), threads);
    }
    EXPECT_EQ(settled_io_threads(0), 0);
    EXPECT_FALSE(IoRuntime::start(0, 1));
    EXPECT_EQ(kIoThreads, 2);
}

}  // namespace
}  // namespace skelvane::runtime
