// A session tab's lifecycle against a real OpenSSH server: connecting,
// the shell in the terminal, reconnecting, a new shell, forwards and the
// monitor, and how each task's report changes the tab.
#include "ui/session/session.hpp"

#include <gtest/gtest.h>

#include "config/labels.hpp"
#include "fixtures/temp_dir.hpp"
#include "forward/running_forward.hpp"
#include "monitor/metrics_sample.hpp"
#include "ssh/ssh_session.hpp"
#include "ui/session/session_rig.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using ui::Session;
using ui::ViewMode;
namespace ev = session::events;

// The first cell of `needle` on the grid.
std::optional<terminal::GridPoint> find_on_grid(const terminal::Terminal& t, std::string_view needle) {
    // Negative lines are history and lines from 0 on are the screen, so the scan runs from the
    // oldest history line down and returns the topmost match: with 5 history lines and 24 rows it
    // covers -5 to 23. Both counts are cast to int first, because negating an unsigned value would
    // wrap.
    for (int l = -static_cast<int>(t.history_size()); l < static_cast<int>(t.rows()); ++l) {
        auto row = terminal::testing::row_text(t, l);
        // The offset in the row's text serves as the column, which holds as long as each cell
        // before the match gives one char.
        if (auto at = row.find(needle); at != std::string::npos) return terminal::GridPoint{l, static_cast<int>(at)};
    }
    return std::nullopt;
}

TEST(SessionLifecycle, ConnectsAndWorksInTheShell) {
    SessionRig rig;
    Session s = rig.make_session();
    ASSERT_TRUE(rig.connect(s)) << SessionRig::text(s);
    EXPECT_EQ(s.generation, 1u);
    EXPECT_TRUE(s.focus_terminal);

    s.send_input("");  // nothing to send
    // The quotes inside RE''D and MA''RK1 vanish when the shell joins the pieces, so the echo of
    // the typed line holds neither word. Finding RED or MARK1 on the grid therefore proves that
    // the commands ran.
    s.send_input("stty size; printf '\\033[31mRE''D\\033[0m\\n'; printf '\\033]0;remote-title\\007'; echo MA''RK1\n");
    ASSERT_TRUE(rig.wait_for_text(s, "MARK1")) << SessionRig::text(s);
    // stty prints rows before columns, so a terminal of 80 columns and 24 rows reads "24 80".
    EXPECT_NE(SessionRig::text(s).find("24 80"), std::string::npos);
    auto red = find_on_grid(s.terminal, "RED");
    ASSERT_TRUE(red);
    // SGR 31 selects palette entry 1, and the cell keeps the index rather than a resolved colour.
    EXPECT_EQ(terminal::testing::cell(s.terminal, red->line, red->column).fg, terminal::Color::indexed(1));
    // The shell's prompt may set a title of its own after ours.
    ASSERT_TRUE(s.terminal.title());
    EXPECT_EQ(s.tab_title(), config::host_label(s.profile) + " — " + *s.terminal.title());
    s.view = ViewMode::Files;
    // The remote title belongs to the terminal view alone; the files view shows just the host
    // label.
    EXPECT_EQ(s.tab_title(), config::host_label(s.profile));
    s.view = ViewMode::Terminal;

    // The window follows the view; a query's answer goes back to the shell.
    ASSERT_TRUE(s.terminal.resize(100, 30));
    // The local grid and the remote pty are resized by separate calls, both taking columns first.
    // Without this one the shell would go on reporting the old size.
    s.resize_pty(100, 30);
    // The query ESC [ c makes the terminal answer as if typed. read takes the answer up to its
    // final c, and ${REPLY#?} strips the leading ESC, which leaves GOT[? on the screen. If the
    // answer were not sent back, read would go on waiting and MARK2 would not appear.
    s.send_input("stty size; printf '\\033[c'; read -rs -d c REPLY; echo \"GOT${REPLY#?}\"; echo MA''RK2\n");
    ASSERT_TRUE(rig.wait_for_text(s, "MARK2")) << SessionRig::text(s);
    EXPECT_NE(SessionRig::text(s).find("30 100"), std::string::npos);
    EXPECT_NE(SessionRig::text(s).find("GOT[?"), std::string::npos) << SessionRig::text(s);
    EXPECT_TRUE(rig.notices.empty());
}

TEST(SessionLifecycle, AShellThatEndsOnALiveConnectionCanBeOpenedAgain) {
    SessionRig rig;
    Session s = rig.make_session();
    ASSERT_TRUE(rig.connect(s));
    // A status other than 0 is needed here, since it is what brings the exit line into the
    // terminal.
    s.send_input("exit 130\n");
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.shell_open; }));
    ASSERT_TRUE(rig.wait_for_text(s, "[Сеанс shell завершён]")) << SessionRig::text(s);
    auto status = find_on_grid(s.terminal, "[код завершения 130]");
    ASSERT_TRUE(status) << SessionRig::text(s);
    EXPECT_TRUE(terminal::testing::cell(s.terminal, status->line, status->column).has(terminal::CellFlags::faint));
    // The end of the shell leaves the connection up, which is what lets open_shell work below
    // without a new connect.
    EXPECT_TRUE(s.connected());
    EXPECT_FALSE(s.shell_input);
    s.send_input("ignored\n");  // no shell: dropped

    // The new shell takes the terminal's current size.
    ASSERT_TRUE(s.terminal.resize(90, 20));
    // The size was changed above on the grid alone, with no resize_pty, because there was no shell
    // to tell. Opening the shell has to pass 90 by 20 itself, and stty then prints "20 90".
    s.open_shell(rig.ctx);
    EXPECT_TRUE(s.shell_open);
    s.send_input("stty size; echo MA''RK\n");
    ASSERT_TRUE(rig.wait_for_text(s, "MARK")) << SessionRig::text(s);
    EXPECT_NE(SessionRig::text(s).find("20 90"), std::string::npos);

    // Status 0 writes no exit line.
    s.send_input("exit 0\n");
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.shell_open; }));
    auto text = SessionRig::text(s);
    // The first shell's exit line can't match by accident: its number, 130, begins with 1.
    EXPECT_EQ(text.find("код завершения 0"), std::string::npos);
    // First and last match differ, so the closing line stands there twice, once for each shell,
    // and the earlier output was kept.
    EXPECT_NE(text.find("[Сеанс shell завершён]"), text.rfind("[Сеанс shell завершён]"));
}

TEST(SessionLifecycle, AConnectionTheServerEndsLeavesTheTabDisconnected) {
    SessionRig rig;
    Session s = rig.make_session();
    ASSERT_TRUE(rig.connect(s));
    // The shell's parent is the server's process of this connection.
    s.send_input("kill -9 $PPID\n");
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.shell_open; })) << SessionRig::text(s);
    // The state is checked with no further wait, so the tab must already be disconnected by the
    // time its shell shows as closed.
    ASSERT_TRUE(std::holds_alternative<ui::connection_state::Disconnected>(s.state)) << SessionRig::text(s);
    EXPECT_EQ(std::get<ui::connection_state::Disconnected>(s.state).text, "Соединение закрыто");
    EXPECT_FALSE(s.ssh);
}

TEST(SessionLifecycle, ReconnectingKeepsTheTerminalAndIgnoresTheOldConnection) {
    SessionRig rig;
    Session s = rig.make_session();
    ASSERT_TRUE(rig.connect(s));
    s.send_input("echo FI''RST\n");
    ASSERT_TRUE(rig.wait_for_text(s, "FIRST"));
    // This second handle keeps the old connection within reach after the tab has let go of its
    // own.
    auto first = s.ssh;

    s.connect(rig.ctx);
    s.connect(rig.ctx);  // twice in a row
    // Each connect raises the generation: the first made it 1 and these two make it 3. Reports
    // carry the generation they were started under, which is how late ones are told apart.
    EXPECT_EQ(s.generation, 3u);
    EXPECT_TRUE(s.connecting());
    // The old connection is dropped at once, not when the new one is ready.
    EXPECT_FALSE(s.ssh);
    EXPECT_FALSE(s.shell_open);
    ASSERT_TRUE(rig.run_until(s, [&] { return s.connected() && s.shell_open; }));
    EXPECT_NE(s.ssh, first);
    // The test still holds a handle, so this close can't come from the last owner letting go;
    // reconnecting has to close the old connection explicitly.
    ASSERT_TRUE(wait_until([&] { return first->is_closed(); }));
    s.send_input("echo SE''COND\n");
    ASSERT_TRUE(rig.wait_for_text(s, "SECOND"));
    // The grid is the same one as before, so text from the first connection is still there beside
    // the second's.
    EXPECT_NE(SessionRig::text(s).find("FIRST"), std::string::npos);
    // Generation 2's connection reported too, and was not applied.
    ASSERT_TRUE(rig.run_until(s, [&] { return rig.stale > 0; }));
    EXPECT_TRUE(s.connected());
}

TEST(SessionLifecycle, ForwardsStartWithTheConnectionAndStopWithTheirEntry) {
    SessionRig rig;
    Session s = rig.make_session();
    s.spawn_forward(s.forward_form, rig.ctx);  // no connection: nothing
    EXPECT_TRUE(s.forwards.empty());

    config::PortForward socks{config::ForwardKind::Dynamic, "127.0.0.1", free_local_port(), "", 0, true};
    // manual has the same port as socks and would clash with it if it were started. broken shares
    // the port too, but fails on its address, as 256 is above an octet's limit of 255.
    config::PortForward manual = socks;
    manual.auto_start = false;
    config::PortForward broken = socks;
    broken.bind_host = "256.0.0.1";
    s.profile.forwards = {socks, manual, broken};
    ASSERT_TRUE(rig.connect(s));
    // Two of the three profile entries become forwards, as manual has auto_start off. They are
    // listed right after connecting, while still starting.
    ASSERT_EQ(s.forwards.size(), 2u);
    EXPECT_EQ(s.forwards[0].id, 2u);  // the counter starts at 1 and grows first
    EXPECT_EQ(s.forwards[1].id, 3u);
    // The two results may come in either order, so the wait covers both.
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.forwards[0].starting && !s.forwards[1].starting; }));
    EXPECT_TRUE(s.forwards[0].running);
    // gtest evaluates the streamed text only when the expectation fails, which is when last_error
    // is set, so the dereference is valid.
    EXPECT_FALSE(s.forwards[0].last_error) << *s.forwards[0].last_error;
    EXPECT_FALSE(s.forwards[1].running);
    // A forward that fails stays in the list with its error, and also raises one notice.
    ASSERT_TRUE(s.forwards[1].last_error);
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_TRUE(rig.notices[0].error);
    EXPECT_TRUE(rig.notices[0].text.starts_with("Проброс D SOCKS5 256.0.0.1:")) << rig.notices[0].text;

    // A result for a forward stopped meanwhile is released and shows nothing.
    socks.bind_port = free_local_port();
    s.spawn_forward(socks, rig.ctx);
    const auto late = s.forwards.back().id;
    EXPECT_EQ(late, 4u);
    // No events are handled between the spawn and this stop, so the result arrives when its entry
    // is already gone.
    s.stop_forward(late);
    s.stop_forward(2);
    ASSERT_EQ(s.forwards.size(), 1u);
    EXPECT_EQ(s.forwards[0].id, 3u);
    std::weak_ptr<forward::RunningForward> released;
    ASSERT_TRUE(wait_until([&] {
        // The queue is drained by hand, so that the one result of interest can be looked at before
        // the tab gets it. Other messages are discarded.
        while (auto message = rig.events.try_receive()) {
            if (auto* result = std::get_if<ev::ForwardResult>(&message->event); result && result->forward_id == late) {
                // A weak pointer owns nothing, so it expires once handle_event drops the forward.
                // It has to be taken before the event is moved from on the next line.
                released = *result->result;
                EXPECT_FALSE(s.handle_event(std::move(message->event), rig.ctx));
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(rig.notices.size(), 1u);
}

TEST(SessionLifecycle, TheMonitorRunsOnlyWhileItsViewIsShown) {
    SessionRig rig;
    Session s = rig.make_session(ViewMode::Monitor);
    ASSERT_TRUE(rig.connect(s));
    EXPECT_FALSE(s.focus_terminal);
    // Connecting with the monitor view shown starts the sampler without a call to set_view.
    EXPECT_TRUE(s.monitor_running.started());
    s.set_view(ViewMode::Monitor, rig.ctx);  // still one sampler
    ASSERT_TRUE(rig.run_until(s, [&] { return s.monitor.figures.has_value(); }));  // the second sample

    s.set_view(ViewMode::Terminal, rig.ctx);
    // Leaving the view stops the sampler while the connection stays up, so returning to it can
    // start one again.
    EXPECT_FALSE(s.monitor_running.started());
    EXPECT_TRUE(s.focus_terminal);
    s.set_view(ViewMode::Monitor, rig.ctx);
    EXPECT_TRUE(s.monitor_running.started());

    s.close(rig.ctx);
    EXPECT_FALSE(s.monitor_running.started());
    EXPECT_FALSE(s.ssh);
    EXPECT_FALSE(s.shell_open);
}

// Reports applied without a server: what a tab does with each of them.
struct SessionEvents : ::testing::Test {
    // The context is left at its defaults, and a test sets just the callback it needs.
    session::SessionContext ctx;
    config::HostProfile profile = [] {
        config::HostProfile p;
        p.name = "db";
        p.remember_secret = true;
        return p;
    }();
    // Members are initialised in the order they are declared, so profile has to stand before the
    // session that is built from it.
    Session s{7, profile, ViewMode::Terminal, {}};
};

TEST_F(SessionEvents, AFailedConnectionDropsItsPromptAndSaysWhy) {
    auto [reply, answer] = runtime::make_oneshot<std::optional<std::vector<std::string>>>();
    ssh::KeyboardInteractivePrompt questions{"", "", {{"a", false}, {"b", true}}, std::move(reply)};
    EXPECT_FALSE(s.handle_event(ev::Prompt{ssh::ConnectPrompt{std::move(questions)}}, ctx));
    ASSERT_EQ(s.prompts.size(), 1u);
    // One empty answer is prepared for each question: two questions give two empty strings. The
    // remember box below starts from the profile's remember_secret.
    EXPECT_EQ(s.prompts[0].answers, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(s.prompts[0].remember);

    auto notice = s.handle_event(ev::ConnectFailed{"таймаут"}, ctx);
    // The notice puts the profile's name before the reason, while the state and the terminal line
    // below carry the reason without it.
    EXPECT_EQ(notice, (ui::Notice{"db: таймаут", true}));
    EXPECT_TRUE(s.prompts.empty());
    ASSERT_TRUE(std::holds_alternative<ui::connection_state::Failed>(s.state));
    EXPECT_EQ(std::get<ui::connection_state::Failed>(s.state).text, "таймаут");
    auto at = find_on_grid(s.terminal, "[Ошибка подключения: таймаут]");
    ASSERT_TRUE(at);
    EXPECT_TRUE(terminal::testing::cell(s.terminal, at->line, at->column).has(terminal::CellFlags::faint));
}

TEST_F(SessionEvents, ClosingStopsExternalEditsAndDeletesTheirCopies) {
    TempDir dir;
    std::filesystem::create_directories(dir / "s7-1");
    dir.write("s7-1/notes.txt", "copy");
    ui::ExternalEdit edit;
    edit.id = 1;
    edit.local_path = dir / "s7-1/notes.txt";
    edit.stop_flag = std::make_shared<std::atomic<bool>>(false);
    // The edit is moved into the session below, so a copy of the shared flag is needed to watch it
    // afterwards.
    auto stop = edit.stop_flag;
    s.external_edits.push_back(std::move(edit));

    s.shutdown_connection(ctx);  // a reconnect: the watcher stops, the copy stays
    EXPECT_TRUE(stop->load());
    EXPECT_TRUE(std::filesystem::exists(dir / "s7-1/notes.txt"));
    s.close(ctx);
    // The folder made for this edit goes as a whole, not just the file in it, while the entry
    // stays in the list.
    EXPECT_FALSE(std::filesystem::exists(dir / "s7-1"));
    EXPECT_EQ(s.external_edits.size(), 1u);
}

TEST_F(SessionEvents, AnImageThatFailsIsNamedByItsLastComponent) {
    // The trailing slash has to be skipped to reach "pics"; std::filesystem's filename() would
    // give an empty name for this path.
    auto notice = s.handle_event(ev::ImageLoaded{"/srv/pics/", std::unexpected("нет файла")}, ctx);
    EXPECT_EQ(notice, (ui::Notice{"pics: нет файла", true}));
    notice = s.handle_event(ev::ImageLoaded{"cat.png", std::unexpected("x")}, ctx);
    EXPECT_EQ(notice, (ui::Notice{"cat.png: x", true}));
}

TEST_F(SessionEvents, OutputRepliesAndClipboardGoWhereTheyBelong) {
    std::vector<std::string> clipboard;
    ctx.set_clipboard = [&](std::string_view text) { clipboard.emplace_back(text); };
    auto [tx, rx] = runtime::make_channel<session::ShellInput>();
    // A bare channel stands in for the shell, so what the tab would send can be read from the
    // other end.
    s.shell_input = tx;
    s.shell_open = true;
    // A cursor report and a device-attributes query in one read, and an
    // OSC 52 store ("hi").
    s.handle_event(ev::ShellOutput{session::ShellData{"ab\x1b[6n\x1b[c\x1b]52;c;aGk=\x07"}}, ctx);
    auto first = rx.try_receive();
    ASSERT_TRUE(first);
    auto* data = std::get_if<session::shell_input::Data>(&*first);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->bytes.starts_with("\x1b[1;3R\x1b[?")) << data->bytes;
    EXPECT_FALSE(rx.try_receive());  // one write
    EXPECT_EQ(clipboard, std::vector<std::string>{"hi"});
}

TEST_F(SessionEvents, AFloodIsFedAcrossFramesAndItsRoomGivenBackOnceFed) {
    // 8 MiB: far more than one frame's budget can feed.
    auto released = std::make_shared<bool>(false);
    // The hold's deleter raises the flag, which shows the moment when the last owner lets go. As
    // it replaces the default deleter, it also has to free the int.
    session::OutputHold hold(new int(0), [released](const int* room) {
        *released = true;
        delete room;
    });
    std::string flood;
    // Each line is 14 characters plus CR and LF, 16 bytes, so 524288 of them make 8 MiB.
    for (int i = 0; i < (8 << 20) / 16; ++i) flood += "0123456789abcd\r\n";
    flood += "END";
    s.handle_event(ev::ShellOutput{session::ShellData{std::move(flood), std::move(hold)}}, ctx);
    EXPECT_GT(s.terminal.queued_bytes(), 0u);
    EXPECT_FALSE(*released);  // the producer stays held while its bytes wait
    // feed_output returns true while bytes are still waiting, so each call here plays the part of
    // one more frame.
    ASSERT_TRUE(wait_until([&] { return !s.feed_output(ctx); }));
    EXPECT_TRUE(*released);
    // No line end follows END, so the cursor is still on its row, and finding it there shows that
    // the tail arrived last and whole.
    EXPECT_EQ(terminal::testing::row_text(s.terminal, static_cast<int>(s.terminal.cursor().position.line)), "END");
}

}  // namespace
}  // namespace skelvane::testing
