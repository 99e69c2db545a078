/*
 * Tests the command palette in three layers: building the entries from the session, hosts,
 * snippets and themes, ranking them against the typed query, and drawing them with keyboard and
 * mouse. An entry carries an action as a value; the palette returns the chosen one to its caller
 * and does not run it. run_session_action then carries out the actions that concern the active
 * session and returns false for those left to the window. PaletteRig supplies the data, and
 * FrameRig adds a headless UI, the palette's state and a count of the choices made. The tests
 * compare English labels, so the rig sets the language first.
 */
#include "ui/palette/command_palette.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "config/labels.hpp"
#include "style/themes.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

namespace pa = palette_action;

config::HostProfile saved_host(std::string name, std::string host) {
    config::HostProfile profile;
    profile.name = std::move(name);
    profile.host = std::move(host);
    profile.username = "root";
    return profile;
}

config::Snippet snippet(std::string name, std::string command, bool run) {
    config::Snippet s;
    s.name = std::move(name);
    s.command = std::move(command);
    s.run = run;
    return s;
}

// Takes at most `count` labels and stops early if there are fewer entries, so a short list fails
// the comparison instead of being read past its end.
std::vector<std::string> labels(const std::vector<PaletteEntry>& entries, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) out.push_back(entries[i].label);
    return out;
}

struct PaletteRig {
    std::vector<config::HostProfile> hosts{saved_host("web", "10.0.0.1")};
    std::vector<config::Snippet> snippets{snippet("Uptime", "uptime", true)};
    // The session's host "db" is not in the saved list, which keeps its rows apart from those of
    // "web".
    Session session{1, saved_host("db", "10.0.0.2"), ViewMode::Terminal, config::Settings{}};

    // The language is a global setting, so it is set for every rig and not left to whichever test
    // ran before.
    PaletteRig() { i18n::set_current_language(i18n::Language::English); }
    PaletteSources sources(const Session* active) { return {active, hosts, snippets, true}; }
};

TEST(PaletteEntries, TheActiveSessionComesFirstWithWhatItsStateAllows) {
    PaletteRig rig;
    rig.session.state = connection_state::Connected{};
    auto entries = build_palette_entries(rig.sources(&rig.session));
    // The terminal is the view being shown, so there is no row to open it, but search and snippets
    // are offered. The host rows follow the session's own.
    EXPECT_EQ(labels(entries, 9),
              (std::vector<std::string>{"Open: Files", "Open: Monitor", "Search in terminal", "Run: Uptime",
                                        "Disconnect", "Move to a new window", "Connect: web", "Files: web",
                                        "Monitor: web"}));
    EXPECT_EQ(entries[2].detail, "Cmd+F");
    EXPECT_EQ(entries[3].detail, "uptime");
    // The action names the snippet by id and not by its place in the list, so it still means the
    // same one if the list changes.
    EXPECT_EQ(entries[3].action, PaletteAction(pa::RunSnippet{rig.snippets[0].id}));
    EXPECT_EQ(entries[4].detail, "root@10.0.0.2");
    EXPECT_EQ(entries[5].detail, "db");
    EXPECT_EQ(entries[6].detail, "root@10.0.0.1");
    EXPECT_EQ(entries[7].action, PaletteAction(pa::ConnectHost{rig.hosts[0].id, ViewMode::Files}));

    struct Case {
        const char* what;
        ConnectionState state;
        ViewMode view;
        std::vector<std::string> first;
    };
    // Search and snippets need a connected session with its terminal in view. A lost or failed
    // session offers to reconnect, while one still connecting offers neither that nor
    // disconnecting, so the first host row already comes fourth.
    const Case cases[] = {
        {"connected, files shown", connection_state::Connected{}, ViewMode::Files,
         {"Open: Terminal", "Open: Monitor", "Disconnect", "Move to a new window"}},
        {"failed", connection_state::Failed{"x"}, ViewMode::Terminal,
         {"Open: Files", "Open: Monitor", "Reconnect", "Move to a new window"}},
        {"disconnected", connection_state::Disconnected{"x"}, ViewMode::Monitor,
         {"Open: Terminal", "Open: Files", "Reconnect", "Move to a new window"}},
        {"connecting", connection_state::Connecting{}, ViewMode::Terminal,
         {"Open: Files", "Open: Monitor", "Move to a new window", "Connect: web"}},
    };
    for (const Case& c : cases) {
        rig.session.state = c.state;
        rig.session.view = c.view;
        EXPECT_EQ(labels(build_palette_entries(rig.sources(&rig.session)), 4), c.first) << c.what;
    }
}

TEST(PaletteEntries, WithoutASessionTheHostsThenTheFixedEntriesThenEveryTheme) {
    PaletteRig rig;
    auto entries = build_palette_entries(rig.sources(nullptr));
    // Three rows for the one saved host, five fixed entries and one for each theme.
    ASSERT_EQ(entries.size(), 3 + 5 + style::all_themes().size());
    EXPECT_EQ(labels(entries, 8), (std::vector<std::string>{"Connect: web", "Files: web", "Monitor: web",
                                                            "All servers", "New server", "New window",
                                                            "Snippets: manage", "Settings"}));
    EXPECT_EQ(entries[5].detail, "Ctrl+Shift+N");
    EXPECT_EQ(entries[8].label, "Theme: Velmor Dark");
    EXPECT_EQ(entries[8].action, PaletteAction(pa::SetTheme{"Velmor Dark"}));

    rig.session.state = connection_state::Connected{};
    PaletteSources no_files = rig.sources(&rig.session);
    no_files.files_view = false;
    // With the files view off, the rows that open files must vanish both for the active session
    // and for saved hosts.
    for (const PaletteEntry& entry : build_palette_entries(no_files)) {
        EXPECT_NE(entry.action, PaletteAction(pa::OpenView{ViewMode::Files}));
        EXPECT_NE(entry.action, PaletteAction(pa::ConnectHost{rig.hosts[0].id, ViewMode::Files}));
    }
}

TEST(RankPalette, AnEmptyQueryKeepsTheFirstTwelveAndTiesKeepBuildingOrder) {
    PaletteRig rig;
    // Five hosts make 15 rows, more than the palette shows, so the cut falls inside the host rows.
    rig.hosts = {saved_host("alpha", "a"), saved_host("bravo", "b"), saved_host("gamma", "c"),
                 saved_host("delta", "d"), saved_host("omega", "e")};
    // A query of nothing but spaces counts as empty: every score is 0 and the building order
    // stays.
    auto ranked = rank_palette_entries(build_palette_entries(rig.sources(nullptr)), "   ");
    ASSERT_EQ(ranked.size(), PALETTE_ROWS);
    EXPECT_EQ(ranked[0].entry.label, "Connect: alpha");
    // Row twelve is the third row of the fourth host, so the fifth host is cut off.
    EXPECT_EQ(ranked[11].entry.label, "Monitor: delta");
    for (const auto& scored : ranked) EXPECT_EQ(scored.score, 0);

    ranked = rank_palette_entries(build_palette_entries(rig.sources(nullptr)), "monitor");
    ASSERT_GE(ranked.size(), 5u);
    // The five monitor rows score the same, so only a ranking that keeps the order of equal scores
    // lists the hosts as they were built.
    for (std::size_t i = 0; i + 1 < 5; ++i) EXPECT_EQ(ranked[i].score, ranked[i + 1].score);
    EXPECT_EQ(ranked[0].entry.label, "Monitor: alpha");
    EXPECT_EQ(ranked[1].entry.label, "Monitor: bravo");
    EXPECT_EQ(ranked[4].entry.label, "Monitor: omega");
}

// A window's palette drawn over an empty screen.
struct FrameRig : PaletteRig {
    testing::HeadlessUi ui;
    PaletteState state;
    std::optional<PaletteAction> chosen;
    int choices = 0;

    // Opened before the first frame, so the tests start with the palette on screen.
    FrameRig() { state.open(); }
    std::function<void()> draw() {
        return [this] {
            // The palette yields an action just in the frame where a row is chosen. Counting them
            // shows a choice that ran twice as well as one that did not run.
            if (auto action = show_palette(state, sources(nullptr))) {
                chosen = std::move(action);
                ++choices;
            }
        };
    }
    void frames(int n = 3) { ui.frames(n, draw()); }
    void press(SDL_Scancode key) { ui.press(key, draw()); }
    void type(std::string_view text) {
        ui.text(text);
        // The text is queued first and takes effect in the frames that follow; a test can then
        // look at the new results.
        frames(2);
    }
};

TEST(CommandPalette, ArrowsWrapAroundAndTypingGoesBackToTheFirstRow) {
    FrameRig rig;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_exact("Connect: web"));
    EXPECT_TRUE(rig.ui.find_text("Search servers, snippets and actions"));
    rig.type("web");
    // The wrap-around checks below depend on exactly three results: up from row 0 leads to row 2,
    // and down from row 2 back to row 0.
    ASSERT_EQ(rank_palette_entries(build_palette_entries(rig.sources(nullptr)), "web").size(), 3u);
    EXPECT_EQ(rig.state.selected, 0u);
    rig.press(SDL_SCANCODE_UP);
    EXPECT_EQ(rig.state.selected, 2u);
    rig.press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(rig.state.selected, 0u);
    rig.press(SDL_SCANCODE_DOWN);
    rig.press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(rig.state.selected, 2u);
    rig.type("x");
    EXPECT_EQ(rig.state.query, "webx");
    // Typing resets the row, because the old position may lie beyond the end of the shorter list.
    EXPECT_EQ(rig.state.selected, 0u);
    EXPECT_TRUE(rig.ui.find_exact("Nothing found"));
    rig.press(SDL_SCANCODE_DOWN);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.choices, 0) << "with no results neither the arrows nor Enter do anything";
}

TEST(CommandPalette, EnterRunsTheSelectedRowAndClosesThePalette) {
    FrameRig rig;
    rig.frames();
    // Typed in lower case, yet it matches "Monitor: web" and ranks it first, which is the row
    // Enter takes.
    rig.type("monitor: web");
    rig.press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(rig.choices, 1);
    EXPECT_EQ(*rig.chosen, PaletteAction(pa::ConnectHost{rig.hosts[0].id, ViewMode::Monitor}));
    EXPECT_TRUE(rig.state.closed());
    // Closing also clears the query, so the palette starts fresh when it is opened again.
    EXPECT_TRUE(rig.state.query.empty());
    rig.frames();
    EXPECT_FALSE(rig.ui.find_exact("Connect: web"));
}

TEST(CommandPalette, AClickedRowRunsAndABackdropClickOnlyCloses) {
    FrameRig rig;
    rig.frames();
    const auto row = rig.ui.find_exact("New server");
    ASSERT_TRUE(row);
    // A row that is not selected can be clicked directly; the selection is still on the first one.
    rig.ui.click(row->centre(), rig.draw());
    ASSERT_EQ(rig.choices, 1);
    EXPECT_EQ(*rig.chosen, PaletteAction(pa::NewServer{}));
    EXPECT_TRUE(rig.state.closed());

    rig.state.open();
    rig.frames();
    // A point near the left edge, outside the palette's box.
    rig.ui.click({20, 700}, rig.draw());
    EXPECT_TRUE(rig.state.closed());
    // Still the one choice from the click on "New server".
    EXPECT_EQ(rig.choices, 1);
}

TEST(CommandPalette, EscapeClosesWithoutDrawingOrRunning) {
    FrameRig rig;
    rig.frames();
    // Press and release are sent separately, with a single frame between them, so that the very
    // frame of the Escape can be looked at.
    rig.ui.key(SDL_SCANCODE_ESCAPE, true);
    rig.ui.frame(rig.draw());
    EXPECT_TRUE(rig.state.closed());
    EXPECT_FALSE(rig.ui.find_exact("Connect: web")) << "not drawn in the frame of the Escape";
    rig.ui.key(SDL_SCANCODE_ESCAPE, false);
    rig.frames();
    EXPECT_EQ(rig.choices, 0);
}

TEST(CommandPalette, SlidesDownFromTheTopAsItOpens) {
    FrameRig rig;
    rig.ui.frame(rig.draw());
    rig.ui.frame(rig.draw());
    // Read while the opening movement is still under way; the clock is then moved on by half a
    // second to let it finish.
    const float early = rig.ui.find_exact("Connect: web")->min.y;
    rig.ui.advance(0.5);
    rig.frames(2);
    const float settled = rig.ui.find_exact("Connect: web")->min.y;
    // y grows downwards, so the rows start lower than where they come to rest, by 14 points at
    // most.
    EXPECT_GT(early, settled);
    EXPECT_LE(early - settled, 14.0f);
}

TEST(SessionActions, DisconnectSearchAndSnippetsActOnTheActiveSession) {
    PaletteRig rig;
    rig.snippets.push_back(snippet("Two lines", "echo a\necho b", true));
    const session::SessionContext ctx;
    auto [input, shell] = runtime::make_channel<session::ShellInput>();
    rig.session.state = connection_state::Connected{};
    // The test keeps the receiving end of the channel, so it can read what would be sent to the
    // shell.
    rig.session.shell_input = input;
    rig.session.shell_open = true;
    rig.session.focus_terminal = false;

    EXPECT_TRUE(run_session_action(pa::RunSnippet{rig.snippets[1].id}, rig.session, rig.snippets, ctx));
    auto sent = shell.try_receive();
    ASSERT_TRUE(sent);
    // Each line break goes out as a carriage return, as the Enter key sends it, and `run` adds one
    // more at the end to start the last line.
    EXPECT_EQ(std::get<session::shell_input::Data>(*sent).bytes, "echo a\recho b\r");
    EXPECT_TRUE(rig.session.focus_terminal);
    // An id that matches no snippet still counts as handled, but nothing reaches the shell.
    EXPECT_TRUE(run_session_action(pa::RunSnippet{Uuid{}}, rig.session, rig.snippets, ctx)) << "gone: nothing";
    EXPECT_FALSE(shell.try_receive());

    EXPECT_TRUE(run_session_action(pa::TerminalSearch{}, rig.session, rig.snippets, ctx));
    // The search field is now present but empty, which is different from no value, meaning no
    // search is open.
    EXPECT_EQ(rig.session.search, std::optional<std::string>(""));
    EXPECT_TRUE(rig.session.search_focus);

    EXPECT_TRUE(run_session_action(pa::Disconnect{}, rig.session, rig.snippets, ctx));
    const auto* state = std::get_if<connection_state::Disconnected>(&rig.session.state);
    ASSERT_TRUE(state);
    // Compared through tr, since the stored text is already in the current language.
    EXPECT_EQ(state->text, i18n::tr("Отключено"));

    // False hands the action back to the caller, as settings do not belong to a session.
    EXPECT_FALSE(run_session_action(pa::OpenSettings{}, rig.session, rig.snippets, ctx)) << "the window's";
}

}  // namespace
}  // namespace skelvane::ui
