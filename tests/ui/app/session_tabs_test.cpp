// Session tabs of a window: adding, taking and moving sessions with their
// repaint routes; the tab strip's clicks, closes, reordering and tear-off;
// requests that reach the sessions; events applied by session and
// connection.
#include "ui/app/session_tabs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/sftp_peer.hpp"
#include "fixtures/wait.hpp"
#include "sftp/staging.hpp"
#include "i18n/i18n.hpp"
#include "ui/app/app_frame.hpp"
#include "ui/app/test_app.hpp"
#include "ui/app/window_colours.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui::app {
namespace {

using skelvane::testing::TempDir;
using testing::make_state;
using testing::test_services;
using testing::toast_texts;
using testing::Wakes;
using ui::testing::HeadlessUi;

// Drives the application state without an OS window: a test sets up sessions, feeds pointer input
// or queues requests and events, runs frames, then checks tabs, routes, toasts and windows. A
// frame from frame() applies queued events first, draws window 0 next and lets manage_windows
// carry out the waiting requests last, so a request raised while drawing takes effect in the same
// frame. The sessions are never told to connect; tests that need another state assign it by hand.
// Session ids come from the state's counter and start at 1, which is why the tests can name them
// by number.
class SessionTabsTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so this choice holds even if making the state
    // picked a language. The tests look labels up through i18n::tr and need it to stay the same
    // throughout.
    void SetUp() override { i18n::set_current_language(i18n::Language::English); }

    // Takes the next id from the state, so the order in which a test calls this decides the ids it
    // later compares. The session is returned to the caller and belongs to no window until it is
    // added or handed to a request.
    Session session(std::string name) {
        config::HostProfile profile;
        profile.name = std::move(name);
        profile.host = "127.0.0.1";
        profile.username = "user";
        return Session(state->next_session_id++, std::move(profile), ViewMode::Terminal, state->settings);
    }
    // Looks the first window up afresh on each call; when the root closes, another window's record
    // can take its place.
    AppWindow& root() { return state->windows.front(); }
    std::vector<std::uint64_t> tab_ids(const AppWindow& window) {
        std::vector<std::uint64_t> ids;
        for (const Session& s : window.tabs) ids.push_back(s.id);
        return ids;
    }
    // The closure keeps its own copy of the window input, so running it for two frames repeats the
    // same close request or file drop in both. Only window 0 is drawn; other windows are seen
    // through their records.
    std::function<void()> frame(WindowFrame window_frame = {}) {
        return [this, window_frame] {
            process_events(*state, *ImGui::GetCurrentContext());
            draw_window(*state, 0, window_frame);
            manage_windows(*state, 0);
        };
    }
    // Needs a frame that has already drawn the text, and the text must match in full. A missing
    // label fails the test but does not stop it: the caller goes on with the point (0, 0).
    ImVec2 centre_of(std::string_view text) {
        auto found = ui.find_exact(text);
        EXPECT_TRUE(found) << text;
        return found ? found->centre() : ImVec2();
    }
    // Presses on `from`, moves the pointer to `to` over a few frames, releases.
    void drag(ImVec2 from, ImVec2 to, WindowFrame window_frame = {}) {
        // The pointer rests on the tab for one frame before the press, so the tab is already
        // hovered when the button goes down.
        ui.mouse_move(from);
        ui.frame(frame(window_frame));
        ui.mouse_button(ImGuiMouseButton_Left, true);
        ui.frame(frame(window_frame));
        // Four equal steps, since a single jump would not look like a drag in progress: from x 100
        // to 160 the pointer visits 115, 130, 145 and 160.
        for (int step = 1; step <= 4; ++step) {
            ui.mouse_move(ImVec2(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
            ui.frame(frame(window_frame));
        }
        ui.mouse_button(ImGuiMouseButton_Left, false);
        ui.frames(2, frame(window_frame));
    }

    // Order matters from here on: the state is built from the folder and the wake record, and
    // members are destroyed in reverse, so both outlive the state that still points to them.
    TempDir dir;
    Wakes wakes;
    std::unique_ptr<AppState> state = make_state(test_services(dir.path(), wakes));
    HeadlessUi ui;
};

TEST_F(SessionTabsTest, TakingATabActivatesItsLeftNeighbourAndDropsItsRoute) {
    for (const char* name : {"a", "b", "c"}) add_session_tab(root(), session(name));
    EXPECT_EQ(state->routes->window_for(1), session::kRootWindow);
    root().active_tab = 1;
    // A close question is left pending for the session about to be taken; it has to vanish with
    // that session.
    root().close_session_request = 1;
    std::optional<Session> first = take_session(root(), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(root().active_tab, 2u);  // the new first tab
    EXPECT_FALSE(root().close_session_request);

    add_session_tab(root(), session("d"));  // 4, active
    // Tabs are now 2, 3 and 4. Taking the active 3 hands the activity to 2 on its left, not to 4.
    root().active_tab = 3;
    take_session(root(), 3);
    EXPECT_EQ(root().active_tab, 2u);
    EXPECT_EQ(tab_ids(root()), (std::vector<std::uint64_t>{2, 4}));
    // An unknown id takes nothing and leaves the tabs as they are.
    EXPECT_FALSE(take_session(root(), 99));
    take_session(root(), 2);
    take_session(root(), 4);
    // With the last tab gone no session is active, which is how the window stands for its hosts
    // tab.
    EXPECT_FALSE(root().active_tab);
}

TEST_F(SessionTabsTest, AMovedSessionWakesItsNewWindow) {
    add_session_tab(root(), session("a"));
    add_session_tab(root(), session("b"));
    // The position given is that of the old window; the new one opens 32 points further right and
    // down, so (10, 20) becomes (42, 52). The call only files a request, and the window exists
    // after manage_windows.
    move_session_to_new_window(root(), *state, 1, ImVec2(10, 20), std::nullopt);
    manage_windows(*state, 0);
    ASSERT_EQ(state->windows.size(), 2u);
    AppWindow& moved_to = state->windows[1];
    EXPECT_EQ(tab_ids(moved_to), std::vector<std::uint64_t>{1});
    EXPECT_EQ(moved_to.active_tab, 1u);
    EXPECT_EQ(moved_to.initial_position->x, 42.0f);
    EXPECT_EQ(moved_to.initial_position->y, 52.0f);
    // The route follows the session, so repaints asked for by session 1 now go to window 1.
    EXPECT_EQ(state->routes->window_for(1), session::WindowId{1});
    EXPECT_EQ(tab_ids(root()), std::vector<std::uint64_t>{2});

    // The root closes: window 1's session moves into it and wakes it.
    root().closed = true;
    manage_windows(*state, 0);
    ASSERT_EQ(state->windows.size(), 1u);
    // Session 2 belonged to the closed root and is gone; only the session of the surviving window
    // is left.
    EXPECT_EQ(tab_ids(root()), std::vector<std::uint64_t>{1});
    EXPECT_EQ(root().active_tab, 1u);
    EXPECT_EQ(state->routes->window_for(1), session::kRootWindow);
}

TEST_F(SessionTabsTest, ClickingAndClosingTabs) {
    add_session_tab(root(), session("alpha"));
    add_session_tab(root(), session("beta"));
    // Labels can only be found once they are drawn, so frames run before the first lookup.
    ui.frames(2, frame());
    ui.click(centre_of("alpha"), frame());
    EXPECT_EQ(root().active_tab, 1u);
    ui.click(centre_of(i18n::tr("🖧 Серверы")), frame());
    EXPECT_FALSE(root().active_tab);

    // A middle click closes a tab; with unsaved editor text it asks first.
    EditorDoc& doc = root().tabs[0].editors.emplace_back();
    doc.path = "/etc/motd";
    // The saved text is set before typing, so the buffer differs from it and the document counts
    // as unsaved.
    doc.set_saved_text("");
    doc.editor.buffer.type("edited");
    ui.click(centre_of("alpha"), frame(), ImGuiMouseButton_Middle);
    // The click has only recorded which session the question is about; both tabs are still there.
    EXPECT_EQ(root().close_session_request, 1u);
    EXPECT_EQ(root().tabs.size(), 2u);
    // The question shows; confirming closes the session.
    ui.frames(2, frame());
    ui.click(centre_of(i18n::tr("Закрыть")), frame());
    ui.frames(1, frame());
    EXPECT_EQ(tab_ids(root()), std::vector<std::uint64_t>{2});
    EXPECT_FALSE(root().close_session_request);
    ui.frames(2, frame());
    // This session has no unsaved editor and no running transfer, so the same click closes it
    // without a question.
    ui.click(centre_of("beta"), frame(), ImGuiMouseButton_Middle);
    EXPECT_TRUE(root().tabs.empty());
}

TEST_F(SessionTabsTest, ClosingAWindowWithUnsavedWorkAsksFirst) {
    add_session_tab(root(), session("busy"));
    EditorDoc& doc = root().tabs[0].editors.emplace_back();
    doc.set_saved_text("");
    doc.editor.buffer.type("draft");
    // A request without a session opens an empty window. The toast put into it below serves as a
    // mark to recognise it by once it has become the root.
    state->window_requests.emplace_back(requests::NewWindow{});
    manage_windows(*state, 0);
    notify(state->windows[1].toasts, {"of window 2", false});

    // The close request comes in both frames, so the second one arrives while the question already
    // shows and must not close the window either.
    ui.frames(2, frame({.os_close_requested = true}));
    EXPECT_TRUE(root().ask_close);
    EXPECT_EQ(state->windows.size(), 2u);
    ui.click(centre_of(i18n::tr("Закрыть")), frame());
    ui.frames(2, frame());
    // Confirmed: the busy session went with it, window 2 became the root.
    ASSERT_EQ(state->windows.size(), 1u);
    EXPECT_TRUE(root().tabs.empty());
    EXPECT_FALSE(root().ask_close);
    EXPECT_EQ(toast_texts(root()), std::vector<std::string>{"of window 2"});
}

TEST_F(SessionTabsTest, RunningTransfersMakeASessionBusy) {
    add_session_tab(root(), session("busy"));
    ui.frames(2, frame());
    Session& tab = root().tabs[0];
    EXPECT_FALSE(session_busy(tab));
    // A row that has not reached a final state counts as running, and that alone makes the session
    // busy.
    sftp::Transfer& row = tab.files.transfers.emplace_back();
    row.progress = std::make_shared<sftp::TransferProgress>();
    EXPECT_TRUE(session_busy(tab));
    // While it runs the window keeps drawing, whatever its tab shows.
    auto repaints_soon = [&] {
        // Wakes of earlier frames are dropped first, so the answer depends on the one frame drawn
        // here.
        wakes.take();
        ui.frames(1, frame());
        return std::ranges::any_of(wakes.take(), [](const auto& wake) { return wake.after.count() == 250; });
    };
    // A connecting session also asks for a repaint after 250 ms. Marking it connected leaves the
    // transfer as the only reason for the wake checked next.
    tab.state = connection_state::Connected{};
    EXPECT_TRUE(repaints_soon());
    ui.click(centre_of("busy"), frame(), ImGuiMouseButton_Middle);
    EXPECT_EQ(root().close_session_request, 1u);
    // A finished row stays in the list but no longer counts, so busy depends on the state of the
    // rows and not on their number.
    row.state = sftp::TransferDoneState{"a загружен в /"};
    EXPECT_FALSE(session_busy(tab));
    root().close_session_request.reset();
    EXPECT_FALSE(repaints_soon());
}

TEST_F(SessionTabsTest, TheActiveSessionReplacesTheHomeScreen) {
    add_session_tab(root(), session("db"));
    ui.frames(3, frame());
    EXPECT_TRUE(ui.find_text(i18n::tr("Подключение…")));
    EXPECT_FALSE(ui.find_text(i18n::tr("Импорт из ~/.ssh/config")));
    // A connecting session keeps its window drawing.
    bool timed = false;
    // Looks for at least one wake of window 0 after 250 ms; other wakes may be recorded beside it.
    for (const auto& wake : wakes.take()) timed |= wake.window == 0 && wake.after.count() == 250;
    EXPECT_TRUE(timed);

    ui.click(centre_of(i18n::tr("🖧 Серверы")), frame());
    ui.frames(2, frame());
    EXPECT_TRUE(ui.find_text(i18n::tr("Импорт из ~/.ssh/config")));
}

TEST_F(SessionTabsTest, ALoneTabOnlyMovesAlongTheBar) {
    add_session_tab(root(), session("alone"));
    ui.frames(2, frame());
    const ImVec2 at = centre_of("alone");
    // The drop is 200 points below the bar, far enough to tear a tab off. With a single tab that
    // would only swap one window for another, so the session stays.
    drag(at, ImVec2(at.x + 30, at.y + 200));
    EXPECT_EQ(state->windows.size(), 1u);
    EXPECT_EQ(tab_ids(root()), std::vector<std::uint64_t>{1});
}

TEST_F(SessionTabsTest, DraggingATabReordersNearTheBarAndTearsOffFarBelowIt) {
    add_session_tab(root(), session("first"));
    add_session_tab(root(), session("second"));
    ui.frames(2, frame());
    // Within 40 points of its row: only a new order.
    drag(centre_of("first"), ImVec2(centre_of("second").x + 60, centre_of("first").y + 30));
    // The drop was 30 points below the row, inside the limit of 40, and beyond the middle of the
    // second tab, so the two change places.
    EXPECT_EQ(tab_ids(root()), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(state->windows.size(), 1u);

    // Far below it: a new window holding the session, at the drop point.
    ui.frames(2, frame());
    // The tabs have just changed places, so the position is looked up again and not reused.
    const ImVec2 from = centre_of("second");
    drag(from, ImVec2(from.x, from.y + 300), {.outer_position = ImVec2(100, 100)});
    ASSERT_EQ(state->windows.size(), 2u);
    EXPECT_EQ(tab_ids(state->windows[1]), std::vector<std::uint64_t>{2});
    EXPECT_EQ(tab_ids(root()), std::vector<std::uint64_t>{1});
    // The window stands at y 100 and the pointer was released 300 points below the tab, so the new
    // window belongs near 400 or lower. The bound of 350 leaves room for a small offset from the
    // pointer.
    EXPECT_GT(state->windows[1].initial_position->y, 100.0f + 250.0f);
}

TEST_F(SessionTabsTest, ADraggedTabsLabelReadsOnItsAccentFill) {
    add_session_tab(root(), session("first"));
    add_session_tab(root(), session("second"));
    ui.frames(2, frame());
    const ImVec2 from = centre_of("first");
    ui.mouse_move(from);
    ui.mouse_button(ImGuiMouseButton_Left, true);
    ui.frames(2, frame());
    // Moves along the bar only and keeps the button down, so the label is read in its dragged look
    // without a tear-off.
    ui.mouse_move(ImVec2(from.x + 30, from.y));
    ui.frames(2, frame());
    const auto label = ui.find_exact("first");
    ASSERT_TRUE(label);
    const UiPalette p = ui_palette(*ui.context());
    // ImGui packs a colour with red in the lowest byte: 0xFF332211 gives red 0x11, green 0x22 and
    // blue 0x33. The alpha byte is left out of the contrast.
    const Rgba ink = rgb(label->colour & 0xFF, (label->colour >> 8) & 0xFF, (label->colour >> 16) & 0xFF);
    // 4.5 is the WCAG AA minimum for text of normal size. The background is computed here the way
    // a dragged tab is expected to be filled, so a change of that fill has to be made here too.
    EXPECT_GE(contrast_ratio(ink, mix(tab_bar_fill(p), p.accent, 0.6f)), 4.5f);
    ui.mouse_button(ImGuiMouseButton_Left, false);
    ui.frames(2, frame());
}

TEST_F(SessionTabsTest, ATabsMenuIsItsOwnAndMovesThatTab) {
    for (const char* name : {"one", "two", "three", "four"}) add_session_tab(root(), session(name));
    ui.frames(2, frame());
    ui.click(centre_of("three"), frame(), ImGuiMouseButton_Right);
    ui.frames(2, frame());
    const std::string move = i18n::tr("Переместить в новое окно");
    std::size_t entries = 0;
    // Counts the entry across the whole window: if the tabs shared one menu id, a right click
    // could open several menus on top of each other.
    for (const auto& text : ui.texts()) entries += text.text == move;
    EXPECT_EQ(entries, 1u);

    ui.click(centre_of(move), frame());
    ui.frames(1, frame());
    ASSERT_EQ(state->windows.size(), 2u);
    EXPECT_EQ(tab_ids(state->windows[1]), std::vector<std::uint64_t>{3});
    // The remaining tabs keep their order around the gap.
    EXPECT_EQ(tab_ids(root()), (std::vector<std::uint64_t>{1, 2, 4}));
}

TEST_F(SessionTabsTest, SendTextReachesTheTargetAndConnectedSessions) {
    add_session_tab(root(), session("target"));
    add_session_tab(root(), session("idle"));
    state->window_requests.emplace_back(requests::NewWindow{.session = session("elsewhere"), .position = {}});
    manage_windows(*state, 0);
    // Only this session counts as connected; the two in the root are still connecting, which tells
    // a target apart from a session reached through to_all.
    state->windows[1].tabs[0].state = connection_state::Connected{};
    for (AppWindow& window : state->windows)
        for (Session& s : window.tabs) s.focus_terminal = true;
    // Setting up the windows may have woken them already; only wakes caused by the text should
    // count below.
    wakes.take();

    state->window_requests.emplace_back(requests::SendText{.bytes = "ls\r", .target = 1, .to_all = true});
    manage_windows(*state, 0);
    EXPECT_TRUE(root().tabs[0].focus_terminal);   // the target
    EXPECT_TRUE(root().tabs[1].focus_terminal);   // not reached: unchanged
    EXPECT_FALSE(state->windows[1].tabs[0].focus_terminal);  // reached, not the target
    std::vector<std::uint64_t> woken;
    for (const auto& wake : wakes.take()) woken.push_back(wake.window);
    // Window 1 has to be woken although the request was handled from window 0, or its terminal
    // would not be redrawn until something else woke it.
    EXPECT_NE(std::ranges::find(woken, 1u), woken.end());
}

TEST_F(SessionTabsTest, EventsApplyOnlyToTheirSessionAndConnection) {
    add_session_tab(root(), session("web"));
    Session& web = root().tabs[0];
    const std::uint64_t current = web.generation;
    // Only queues the event; it is applied by process_events at the start of the next frame.
    auto send = [&](std::uint64_t id, std::uint64_t generation, std::string text) {
        state->session_ctx.events_tx.send(
            session::AppMessage{session::events::ConnectFailed{std::move(text)}, id, generation});
    };
    // Each event is wrong in one respect: here the session matches but the generation does not, in
    // the next the generation matches but no session has id 77. Both must be dropped without a
    // toast.
    send(web.id, current + 1, "from another connection");
    send(77, current, "for a closed session");
    ui.frames(1, frame());
    EXPECT_TRUE(root().toasts.empty());
    EXPECT_TRUE(web.connecting());

    send(web.id, current, "refused");
    ui.frames(1, frame());
    EXPECT_TRUE(std::holds_alternative<connection_state::Failed>(web.state));
    ASSERT_EQ(root().toasts.size(), 1u);
    EXPECT_TRUE(root().toasts[0].error);
    EXPECT_NE(root().toasts[0].message.find("refused"), std::string::npos);
}

TEST_F(SessionTabsTest, ACopyIntoAClosedSessionIsReportedWhereItCameFrom) {
    add_session_tab(root(), session("source"));
    // The event itself is addressed to the live session 1 with its current generation, so it is
    // accepted; only the target, session 9, does not exist.
    state->session_ctx.events_tx.send(session::AppMessage{
        session::events::CrossWindowCopy{.target_dir = "/tmp", .local_paths = {}, .staging_guard = {}, .target_session = 9},
        1, root().tabs[0].generation});
    ui.frames(1, frame());
    EXPECT_EQ(toast_texts(root()),
              std::vector<std::string>{i18n::tr("Сессия, в которую копировались файлы, уже закрыта")});
}

TEST_F(SessionTabsTest, ACopyIntoAnotherSessionUploadsTheStagedFilesThere) {
    skelvane::testing::SftpPeer peer;
    // The sessions hold a client of the peer's connection: they go first.
    struct DropStateFirst {
        std::unique_ptr<AppState>& state;
        // Locals are destroyed in reverse order, so this runs before the peer declared above it
        // goes. The fixture's own state member would otherwise outlive the peer.
        ~DropStateFirst() { state.reset(); }
    } drop_state_first{state};
    add_session_tab(root(), session("source"));
    add_session_tab(root(), session("target"));
    Session& target = root().tabs[1];
    // The client is put in directly, so uploads work although the session itself never connected.
    target.files.sftp = peer.client();
    target.files.current_dir = peer.remote("");
    const auto staged = dir.path() / "staging";
    skelvane::testing::write_file(staged / "a.txt", "alpha");
    skelvane::testing::write_file(staged / "tree" / "b.txt", "beta");

    // The event is addressed to the source session, where the copy began, and names the target
    // only in its contents.
    state->session_ctx.events_tx.send(
        session::AppMessage{session::events::CrossWindowCopy{.target_dir = peer.remote(""),
                                                             .local_paths = {(staged / "a.txt").string(),
                                                                             (staged / "tree").string()},
                                                             .staging_guard =
                                                                 std::make_shared<files::StagingGuard>(staged),
                                                             .target_session = target.id},
                            root().tabs[0].id, root().tabs[0].generation});
    ui.frames(1, frame());
    // One row for each path handed over: the folder counts once, whatever it holds.
    EXPECT_EQ(target.files.transfers.size(), 2u);
    // Both arrive, and the staging folder goes once the last upload is done.
    ASSERT_TRUE(skelvane::testing::wait_until([&] {
        // Frames have to keep running, since the state applies the results of the uploads only
        // while it processes events.
        ui.frames(1, frame());
        return !std::filesystem::exists(staged) && std::ranges::all_of(target.files.transfers, [](const auto& row) {
            return std::holds_alternative<sftp::TransferDoneState>(row.state);
        });
    }));
    EXPECT_EQ(peer.content("a.txt"), "alpha");
    EXPECT_EQ(peer.content("tree/b.txt"), "beta");
    for (const Toast& toast : root().toasts) EXPECT_FALSE(toast.error) << toast.message;
}

TEST_F(SessionTabsTest, FilesDroppedWhereNoFilesViewTakesThemGetANotice) {
    skelvane::testing::SftpPeer peer;
    struct DropStateFirst {
        std::unique_ptr<AppState>& state;
        ~DropStateFirst() { state.reset(); }
    } drop_state_first{state};
    add_session_tab(root(), session("files"));
    Session& tab = root().tabs[0];
    tab.state = connection_state::Connected{};
    // No such file is written; these cases look only at whether the window says it cannot take the
    // drop.
    const std::vector<std::string> dropped{(dir.path() / "a.txt").string()};
    const std::string notice = i18n::tr("Чтобы скопировать файлы в это окно, откройте в нём «Файлы» подключённого сервера");
    auto drop_notices = [&] {
        // Old toasts are cleared first, so each case sees only what its own frame reported.
        root().toasts.clear();
        ui.frames(1, frame({.dropped_files = dropped}));
        return toast_texts(root());
    };

    root().active_tab.reset();  // the hosts tab
    EXPECT_EQ(drop_notices(), std::vector<std::string>{notice});
    root().active_tab = tab.id;  // its terminal
    EXPECT_EQ(drop_notices(), std::vector<std::string>{notice});
    tab.view = ViewMode::Files;  // no SFTP channel yet
    EXPECT_EQ(drop_notices(), std::vector<std::string>{notice});
    tab.files.sftp = peer.client();
    tab.files.current_dir = peer.remote("");
    // With the files view shown, a client and a current folder, the drop has somewhere to go and
    // the notice stays away.
    EXPECT_TRUE(drop_notices().empty());
    // Nothing dropped, nothing said.
    root().active_tab.reset();
    root().toasts.clear();
    ui.frames(1, frame());
    EXPECT_TRUE(toast_texts(root()).empty());
}

}  // namespace
}  // namespace skelvane::ui::app
