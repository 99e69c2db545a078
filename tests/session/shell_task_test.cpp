#include "session/shell_task.hpp"

#include <gtest/gtest.h>
#include <asio/detached.hpp>

#include <algorithm>
#include <thread>

#include "fixtures/app_events.hpp"
#include "fixtures/hostile_sshd.hpp"
#include "fixtures/ssh_engine.hpp"
#include "fixtures/wait.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using session::ShellInput;
namespace input = session::shell_input;

struct ShellTest : ConnectedTest {
    using ConnectedTest::harness;
    using ConnectedTest::session;
    AppEvents events;
};

// A shell task of the test's session with everything it reported.
struct ShellRun {
    AppEvents& events;
    session::ShellInputSender input;
    std::string output;
    std::vector<std::uint32_t> exits;
    bool closed = false;
    std::optional<std::string> failure;
    std::vector<std::size_t> order;  // event kinds in arrival order: 0 data, 1 exited, 2 closed
    bool hold_output = false;        // keep every output event as a busy interface would
    std::vector<session::OutputHold> held;

    ShellRun(ShellTest& test, std::uint32_t columns, std::uint32_t rows) : events(test.events) {
        auto [sender, receiver] = runtime::make_channel<ShellInput>();
        input = std::move(sender);
        asio::co_spawn(test.harness.runtime().executor(),
                       session::shell_channel_task(events.sink(), test.session, std::move(receiver), columns, rows),
                       asio::detached);
    }

    void type(std::string text) { input.send(input::Data{std::move(text)}); }

    // Pumps events until `done` holds or the time is up.
    template <class Done>
    bool pump_until(Done done, std::chrono::milliseconds timeout = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            auto message = events.next_message(left);
            if (!message) return false;
            if (auto* shell = std::get_if<session::events::ShellOutput>(&message->event)) {
                order.push_back(shell->event.index());
                if (auto* data = std::get_if<session::ShellData>(&shell->event)) {
                    output += data->bytes;
                    if (hold_output) held.push_back(data->hold);
                }
                if (auto* exited = std::get_if<session::ShellExited>(&shell->event)) exits.push_back(exited->status);
                if (std::holds_alternative<session::ShellClosed>(shell->event)) closed = true;
            } else if (auto* failed = std::get_if<session::events::ShellFailed>(&message->event)) {
                failure = failed->message;
            }
        }
        return true;
    }
    bool wait_for(std::string_view text) {
        return pump_until([&] { return output.find(text) != std::string::npos; });
    }
};

using ShellChannel = ShellTest;

TEST_F(ShellChannel, RequestsAColourTerminalOfTheTabsSizeAndFollowsResizes) {
    ASSERT_TRUE(connect());
    ShellRun shell(*this, 80, 24);
    // The quotes keep the typed command's echo from matching the marker.
    shell.type("stty size; echo $TERM $COLORTERM; echo MA''RK1\n");
    ASSERT_TRUE(shell.wait_for("MARK1")) << shell.output;
    EXPECT_NE(shell.output.find("24 80"), std::string::npos) << shell.output;
    EXPECT_NE(shell.output.find("xterm-256color truecolor"), std::string::npos) << shell.output;

    shell.input.send(input::Resize{100, 30});
    shell.type("stty size; echo MA''RK2\n");
    ASSERT_TRUE(shell.wait_for("MARK2")) << shell.output;
    EXPECT_NE(shell.output.find("30 100"), std::string::npos) << shell.output;

    shell.input.send(input::Resize{0, 0});
    shell.type("stty size; echo MA''RK3\n");
    ASSERT_TRUE(shell.wait_for("MARK3")) << shell.output;
    EXPECT_NE(shell.output.find("1 1\r\n"), std::string::npos) << shell.output;
}

TEST_F(ShellChannel, AnExitStatusComesBeforeTheLastEventClosed) {
    ASSERT_TRUE(connect());
    ShellRun shell(*this, 0, 0);
    shell.type("stty size; exit 3\n");
    ASSERT_TRUE(shell.pump_until([&] { return shell.closed; })) << shell.output;
    EXPECT_NE(shell.output.find("1 1"), std::string::npos) << shell.output;  // 0 x 0 asks for 1 x 1
    EXPECT_EQ(shell.exits, std::vector<std::uint32_t>{3});
    ASSERT_GE(shell.order.size(), 2u);
    EXPECT_EQ(shell.order.back(), 2u);
    EXPECT_EQ(shell.order[shell.order.size() - 2], 1u);
    EXPECT_FALSE(shell.failure);
}

TEST_F(ShellChannel, ClosingOrDroppingTheInputClosesTheChannel) {
    ASSERT_TRUE(connect());
    {
        ShellRun shell(*this, 80, 24);
        shell.input.send(input::Close{});
        EXPECT_TRUE(shell.pump_until([&] { return shell.closed; }));
    }
    {
        ShellRun shell(*this, 80, 24);
        shell.input.reset();
        EXPECT_TRUE(shell.pump_until([&] { return shell.closed; }));
    }
    // The connection itself lives on.
    ShellRun shell(*this, 80, 24);
    shell.type("echo ST''ILL\n");
    EXPECT_TRUE(shell.wait_for("STILL"));
}

TEST_F(ShellChannel, ALargePasteArrivesWhole) {
    ASSERT_TRUE(connect());
    ShellRun shell(*this, 80, 24);
    // 3 MB through the server's window while output keeps flowing back.
    shell.type("stty -echo -icanon; head -c 3000000 | wc -c; echo DO''NE\n");
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 30; ++i) shell.type(std::string(100000, 'x'));
    ASSERT_TRUE(shell.wait_for("DONE")) << shell.output.substr(0, 2000);
    EXPECT_NE(shell.output.find("3000000"), std::string::npos);
}

// An interface that does not take the output (busy, minimised) holds the
// shell back at the output limit: the rest waits in the channel and at the
// server, and arrives whole once the interface catches up.
TEST_F(ShellChannel, OutputTheInterfaceHasNotTakenHoldsTheShellBack) {
    ASSERT_TRUE(connect());
    ShellRun shell(*this, 80, 24);
    shell.hold_output = true;
    constexpr std::size_t kFlood = 32 << 20;
    shell.type("stty -echo; head -c " + std::to_string(kFlood) + " /dev/zero | tr '\\0' '\\121'; echo EN''D\n");
    // All that comes while nothing is consumed; a relay without a bound sends it all.
    shell.pump_until([&] { return shell.output.size() > 2 * session::kShellOutputLimit; }, 3s);
    EXPECT_GE(shell.output.size(), session::kShellOutputLimit);
    EXPECT_LE(shell.output.size(), session::kShellOutputLimit + ssh::kInboxLimit);

    shell.held.clear();
    shell.hold_output = false;
    ASSERT_TRUE(shell.pump_until([&] { return shell.output.find("END") != std::string::npos; }, 60s));
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(shell.output, 'Q')), kFlood);
}

// While the interface holds the output, a server that keeps sending past
// the window is cut off; once the interface catches up the shell fails with
// the protocol error instead of ending as if the output were complete.
TEST_F(ShellChannel, AServerIgnoringTheWindowFailsTheShell) {
    HostileSshd server({"--mode", "flood", "--bytes", std::to_string(64 << 20)});
    ScriptedUser user;
    user.secret_answers.push_back(ssh::SecretAnswer{"any", false});
    auto outcome = harness.connect(server.profile(), user);
    ASSERT_TRUE(outcome.session) << outcome.failure.value_or("");
    session = outcome.session;
    ShellRun shell(*this, 80, 24);
    shell.hold_output = true;
    ASSERT_TRUE(wait_until([&] { return session->is_closed(); }, 60s));
    shell.held.clear();
    shell.hold_output = false;
    ASSERT_TRUE(shell.pump_until([&] { return shell.failure.has_value() || shell.closed; }, 60s));
    EXPECT_FALSE(shell.closed);
    EXPECT_EQ(shell.failure.value_or(""), ssh::kWindowOverrun);
}

TEST_F(ShellChannel, AShellOnAClosedConnectionFailsWithTheOpeningContext) {
    ASSERT_TRUE(connect());
    harness.run(ssh::disconnect_task(session));
    ShellRun shell(*this, 80, 24);
    ASSERT_TRUE(shell.pump_until([&] { return shell.failure.has_value(); }));
    EXPECT_TRUE(shell.failure->starts_with("открытие канала: ")) << *shell.failure;
    EXPECT_FALSE(shell.closed);
}

}  // namespace
}  // namespace skelvane::testing
