#include "session/event_sink.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <vector>

namespace skelvane::session {
namespace {

TEST(EventSink, WrapsTheEventAndWakesTheWindowThatShowsTheSession) {
    auto [tx, rx] = runtime::make_channel<AppMessage>();
    std::vector<WindowId> woken;
    auto gui = std::make_shared<const RepaintFn>([&](WindowId w) { woken.push_back(w); });
    auto routes = std::make_shared<RepaintRoutes>();
    routes->set(7, WindowId{3});

    EventSink(tx, gui, routes, 7, 2).send(events::ConnectFailed{"x"});
    EventSink(tx, gui, routes, 8, 5).send(events::ShellOutput{ShellClosed{}});

    auto first = rx.try_receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->session_id, 7u);
    EXPECT_EQ(first->generation, 2u);
    EXPECT_EQ(std::get<events::ConnectFailed>(first->event).message, "x");
    auto second = rx.try_receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->event.index(), 3u);                                 // ShellOutput
    EXPECT_EQ(woken, (std::vector<WindowId>{WindowId{3}, kRootWindow}));  // no route: the root window
}

TEST(EventSink, SendingAfterTheApplicationIsGoneDropsTheEventAndItsPrompt) {
    auto [tx, rx] = runtime::make_channel<AppMessage>();
    rx.close();
    auto [reply, answer] = runtime::make_oneshot<bool>();
    ssh::HostKeyPrompt prompt{"h", "ssh-ed25519", "SHA256:x", std::move(reply), 22, ssh::HostKeyStatus::Unknown};
    EventSink(tx, nullptr, nullptr, 1, 1).send(events::Prompt{ssh::ConnectPrompt{std::move(prompt)}});
    // The reply went with the dropped event: the asking side sees no answer.
    bool finished = false;
    std::optional<bool> got = true;
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            got = co_await answer.receive();
            finished = true;
        },
        asio::detached);
    io.run();
    EXPECT_TRUE(finished);
    EXPECT_EQ(got, std::nullopt);
}

}  // namespace
}  // namespace skelvane::session
