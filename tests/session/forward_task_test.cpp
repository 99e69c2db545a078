/*
 * Checks what starting a port forward reports and how long the forward lives. The outcome arrives
 * as one ForwardResult carrying the entry's id, inside a message stamped with the sink's session
 * id and generation, and failures to start come the same way. A started forward depends on its
 * result being kept, so the first test connects while it still holds the message.
 */
#include "session/forward_task.hpp"

#include <gtest/gtest.h>

#include "fixtures/app_events.hpp"
#include "fixtures/forward_harness.hpp"
#include "forward/running_forward.hpp"

namespace skelvane::testing {
namespace {

using config::ForwardKind;

using ForwardTask = ForwardTest;

TEST_F(ForwardTask, ReportsTheStartAsOneResultForItsEntry) {
    AppEvents app;
    const auto port = free_local_port();
    harness.run(
        session::start_forward_task(app.sink(7, 3), session, 42, forward_spec(ForwardKind::Local, "127.0.0.1", port)));
    harness.run(
        session::start_forward_task(app.sink(7, 3), session, 43, forward_spec(ForwardKind::Local, "127.0.0.1", 0)));
    // The two tasks ran one after the other, so their results are read in that order: 42 listens,
    // 43 has port 0 and is refused.
    for (std::uint64_t id : {42, 43}) {
        auto message = app.next_message(30s);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->session_id, 7u);
        EXPECT_EQ(message->generation, 3u);
        auto& result = std::get<session::events::ForwardResult>(message->event);
        EXPECT_EQ(result.forward_id, id);
        if (id == 42) {
            ASSERT_TRUE(result.result);
            EXPECT_TRUE(TcpClient(port).connected());
        } else {
            EXPECT_EQ(result.result, std::unexpected(std::string("Не указан порт прослушивания")));
        }
    }
    EXPECT_FALSE(app.next_message(100ms));
}

// The application is gone by the time the remote forward is granted: the
// dropped result cancels it on the server, which can then bind the port anew.
TEST_F(ForwardTask, AResultNobodyTakesStopsItsForward) {
    auto [sender, receiver] = runtime::make_channel<session::AppMessage>();
    receiver.close();
    const auto port = free_local_port();
    const auto spec = forward_spec(ForwardKind::Remote, "127.0.0.1", port);
    harness.run(session::start_forward_task(session::EventSink(sender, nullptr, nullptr, 1, 1), session, 1, spec));
    EXPECT_FALSE(session->remote_forwards().find(port));
    // Starting the same spec again is retried, as the server may need a moment to free the port.
    EXPECT_TRUE(eventually([&] { return static_cast<bool>(start(spec)); }));
}

}  // namespace
}  // namespace skelvane::testing
