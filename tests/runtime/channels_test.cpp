#include "runtime/channels.hpp"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <future>
#include <thread>

#include "runtime/io_runtime.hpp"

namespace skelvane::runtime {
namespace {

template <class T>
T run(IoRuntime& rt, asio::awaitable<T> task) {
    return asio::co_spawn(rt.executor(), std::move(task), asio::use_future).get();
}

TEST(Channels, ValuesArriveInOrderAndTheEndComesWhenEverySenderIsGone) {
    auto rt = IoRuntime::start().value();
    auto [tx, rx] = make_channel<int>();
    auto second = tx;
    std::jthread producer([tx = std::move(tx)] {
        for (int i = 0; i < 1000; ++i) tx.send(i);
    });
    producer.join();
    second.send(1000);
    second.reset();
    auto received = run(*rt, [](Receiver<int> rx) -> asio::awaitable<std::vector<int>> {
        std::vector<int> values;
        while (auto v = co_await rx.receive()) values.push_back(*v);
        co_return values;
    }(std::move(rx)));
    ASSERT_EQ(received.size(), 1001u);
    for (int i = 0; i <= 1000; ++i) EXPECT_EQ(received[i], i);
}

TEST(Channels, AParkedReceiverWakesForAValueFromAnotherThread) {
    auto rt = IoRuntime::start().value();
    auto [tx, rx] = make_channel<std::string>();
    auto result = asio::co_spawn(rt->executor(), rx.receive(), asio::use_future);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(tx.send("hello"));
    EXPECT_EQ(result.get(), "hello");
}

TEST(Channels, SendingToAClosedReceiverFails) {
    auto [tx, rx] = make_channel<int>();
    rx.close();
    EXPECT_FALSE(tx.send(1));
    EXPECT_TRUE(tx.is_closed());
    auto [tx2, rx2] = make_channel<int>();
    { auto gone = std::move(rx2); }
    EXPECT_FALSE(tx2.send(1));
}

TEST(Channels, ClosingTheReceiverWakesAParkedReceive) {
    auto rt = IoRuntime::start().value();
    auto [tx, rx] = make_channel<int>();
    auto result = asio::co_spawn(rt->executor(), rx.receive(), asio::use_future);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rx.close();
    EXPECT_EQ(result.get(), std::nullopt);
}

TEST(OneShot, DeliversOneValueOrNothingWhenTheSenderIsDropped) {
    auto rt = IoRuntime::start().value();
    {
        auto [tx, rx] = make_oneshot<int>();
        EXPECT_TRUE(std::move(tx).send(7));
        EXPECT_EQ(run(*rt, rx.receive()), 7);
    }
    {
        auto [tx, rx] = make_oneshot<int>();
        auto result = asio::co_spawn(rt->executor(), rx.receive(), asio::use_future);
        { auto dropped = std::move(tx); }
        EXPECT_EQ(result.get(), std::nullopt);
    }
    {
        auto [tx, rx] = make_oneshot<int>();
        { auto gone = std::move(rx); }
        EXPECT_FALSE(std::move(tx).send(1));
    }
}

}  // namespace
}  // namespace skelvane::runtime
