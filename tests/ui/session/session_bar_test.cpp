// The session bar and the view under it, driven by headless frames: which
// buttons each connection state offers, the terminal search and the
// overlay shown while connecting.
#include "ui/session/session_bar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "i18n/i18n.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;

// Draws the bar and the session view into one 1000 by 600 window each frame, both over the same
// session. Nothing here connects: the tests assign `session.state` themselves, run frames, then
// look for the resulting text. The session has to outlive those frames, since the bar may change
// it in the middle of one.
struct BarRig {
    testing::HeadlessUi ui;
    session::SessionContext ctx;
    Session session{3, [] {
                        config::HostProfile p;
                        p.host = "example.org";
                        p.username = "ann";
                        return p;
                    }(),
                    ViewMode::Terminal, config::Settings{}};
    float zoom = 1.0f;
    std::vector<config::Snippet> snippets{config::Snippet{.name = "uptime", .command = "uptime"}};
    // This text and `to_all` reach the bar by pointer, so they live in the rig and keep their
    // values from frame to frame.
    std::string snippet_search;
    bool to_all = false;
    // Written only in a frame that returns a pick, so the choice survives the empty frames after
    // it; unset means nothing has been picked so far.
    std::optional<snippets::SnippetPick> pick;

    BarRig() { frames(2); }
    // The closure captures `this`, so the rig must stay in place while a frame can still call it.
    std::function<void()> draw() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1000, 600});
            ImGui::Begin("bar-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            const SnippetSource source{snippets, &snippet_search, &to_all, 1};
            if (auto picked = session_bar(session, ctx, &source)) pick = picked;
            zoom = session_view(session, ctx).zoom;
            ImGui::End();
        };
    }
    void frames(int n) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_text(text).has_value(); }
    // The held modifiers go down before the key and come up after it, which makes a chord such as
    // Ctrl+Shift+F. The closing frame draws the result, so a test can check `shows` straight away.
    void press(SDL_Scancode key, std::initializer_list<SDL_Scancode> held = {}) {
        for (SDL_Scancode modifier : held) ui.key(modifier, true);
        ui.press(key, draw());
        for (SDL_Scancode modifier : held) ui.key(modifier, false);
        frames(1);
    }
};

TEST(SessionBar, EachConnectionStateOffersItsButtons) {
    BarRig rig;
    // Connecting: status and overlay, no buttons.
    EXPECT_TRUE(rig.shows(tr("Подключение…")));
    EXPECT_TRUE(rig.shows(tr("Подключение к {address}…", {{"address", "ann@example.org"}})));
    EXPECT_FALSE(rig.shows(tr("Отключиться")));
    EXPECT_FALSE(rig.shows(tr("⟳ Переподключиться")));

    rig.session.state = connection_state::Failed{"refused"};
    rig.frames(2);
    EXPECT_TRUE(rig.shows("refused"));
    EXPECT_TRUE(rig.shows(tr("⟳ Переподключиться")));
    EXPECT_FALSE(rig.shows(tr("Отключиться")));
    EXPECT_FALSE(rig.shows(tr("Подключение к {address}…", {{"address", "ann@example.org"}})));

    // Connected, the shell ended: a new shell next to disconnect.
    rig.session.state = connection_state::Connected{};
    // `shell_open` is left untouched, which is why the bar offers a new shell although the state
    // is connected.
    rig.frames(2);
    EXPECT_TRUE(rig.shows(tr("Подключено")));
    EXPECT_TRUE(rig.shows(tr("Новый shell")));
    EXPECT_TRUE(rig.shows(tr("Отключиться")));
    EXPECT_TRUE(rig.shows(tr("🔀 Порты")));
    EXPECT_TRUE(rig.shows("ann@example.org"));
    EXPECT_FALSE(rig.shows(tr("⟳ Переподключиться")));

    // The snippet picked from the pop-up goes to the window.
    auto snippets = rig.ui.find_text(tr("⚡ Сниппеты…"));
    ASSERT_TRUE(snippets);
    rig.ui.click(snippets->min, rig.draw());
    rig.frames(2);
    auto entry = rig.ui.find_text("uptime");
    ASSERT_TRUE(entry);
    // Two pixels in from the corner, so that the click falls inside the entry's text and not on
    // its edge.
    rig.ui.click(ImVec2(entry->min.x + 2, entry->min.y + 2), rig.draw());
    ASSERT_TRUE(rig.pick);
    EXPECT_EQ(rig.pick->command, "uptime");

    auto disconnect = rig.ui.find_text(tr("Отключиться"));
    ASSERT_TRUE(disconnect);
    rig.ui.click(ImVec2((disconnect->min.x + disconnect->max.x) / 2, (disconnect->min.y + disconnect->max.y) / 2),
                 rig.draw());
    // Checked with no further frame: the click's own frames must already have changed the state,
    // and to a disconnect, not a failure.
    ASSERT_TRUE(std::holds_alternative<connection_state::Disconnected>(rig.session.state));
    EXPECT_EQ(std::get<connection_state::Disconnected>(rig.session.state).text, tr("Отключено"));
    rig.frames(2);
    EXPECT_TRUE(rig.shows(tr("⟳ Переподключиться")));
}

TEST(SessionBar, EscapeClosesTheSnippetsAndPortsDropDowns) {
    // `inside` is a text found only while the drop-down is open, so it serves to check both the
    // opening and the closing.
    struct Case {
        std::string button, inside;
    };
    for (const Case& c : {Case{tr("⚡ Сниппеты…"), "uptime"}, Case{tr("🔀 Порты"), tr("Запустить")}}) {
        SCOPED_TRACE(c.button);
        // A new rig for each case, so no pop-up or pick carries over from the one before.
        BarRig rig;
        rig.session.state = connection_state::Connected{};
        rig.frames(2);
        auto button = rig.ui.find_text(c.button);
        ASSERT_TRUE(button);
        rig.ui.click(button->min, rig.draw());
        rig.frames(2);
        ASSERT_TRUE(rig.shows(c.inside));
        rig.press(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(rig.shows(c.inside));
        EXPECT_FALSE(rig.pick);
    }
}

TEST(SessionBar, TheSnippetsAndPortsDropDownsOpenUnderTheirButtonsAndCoverNoOther) {
    for (const std::string& label : {tr("⚡ Сниппеты…"), tr("🔀 Порты")}) {
        SCOPED_TRACE(label);
        BarRig rig;
        rig.session.state = connection_state::Connected{};
        rig.frames(2);
        const auto button = rig.ui.find_text(label);
        ASSERT_TRUE(button);
        // The button's filled background, which reaches beyond its label; the pop-up is measured
        // against this lower edge, not the text's.
        const ImRect bar_button = rig.ui.fill_extent(button->centre());
        rig.ui.click(button->centre(), rig.draw());
        rig.frames(2);
        const auto popup = rig.ui.popup_rect();
        ASSERT_TRUE(popup);
        EXPECT_NEAR(popup->Min.y, bar_button.Max.y, 1.0f);
        // The list includes the pop-up's own button. ImGui's `Overlaps` does not count edges that
        // merely touch, so a pop-up starting exactly at the button's bottom passes and one
        // starting higher fails.
        for (const std::string& other : {tr("⚡ Сниппеты…"), tr("🔀 Порты"), tr("Отключиться")})
            EXPECT_FALSE(popup->Overlaps(rig.ui.fill_extent(rig.ui.find_text(other)->centre()))) << other;
    }
}

TEST(SessionBar, TheReconnectButtonEndsAtTheBarsRightEdge) {
    BarRig rig;
    rig.session.state = connection_state::Failed{"refused"};
    rig.frames(2);
    const auto label = rig.ui.find_text(tr("⟳ Переподключиться"));
    ASSERT_TRUE(label);
    // The window starts at x = 0 and is 1000 wide, so its content ends one padding short of that:
    // a padding of 8 would give 992.
    const float bar_right = 1000.0f - rig.ui.context()->Style.WindowPadding.x;
    EXPECT_NEAR(rig.ui.fill_extent(label->centre()).Max.x, bar_right, 1.0f);
}

TEST(SessionBar, TheSearchWalksThroughMatchesAndClosesBackToTheTerminal) {
    BarRig rig;
    rig.session.state = connection_state::Connected{};
    rig.session.shell_open = true;
    // Three lines, numbered from 0, with matches on 0 and 2. The second is in capitals, so finding
    // it also shows that the search ignores case.
    rig.session.terminal.feed("one match\r\nmiddle\r\ntwo MATCH");
    rig.frames(2);

    rig.press(SDL_SCANCODE_F, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    ASSERT_TRUE(rig.session.search);
    // Typed without clicking the field first, so this works only if the shortcut gave it the
    // focus.
    rig.ui.text("match");
    rig.frames(2);
    EXPECT_EQ(*rig.session.search, "match");

    // Enter: towards older output, starting from the newest; the field keeps the focus.
    rig.press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(rig.session.terminal.selection());
    EXPECT_EQ(rig.session.terminal.selection()->start.line, 2);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.session.terminal.selection()->start.line, 0);
    rig.press(SDL_SCANCODE_RETURN, {SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(rig.session.terminal.selection()->start.line, 2);

    // A text that is not there says so; editing hides it.
    rig.ui.text("zz");
    rig.frames(1);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(rig.session.search_no_match);
    EXPECT_TRUE(rig.shows(tr("нет")));
    // Deleting one character is enough to clear the mark; no new search is run.
    rig.press(SDL_SCANCODE_BACKSPACE);
    EXPECT_FALSE(rig.session.search_no_match);
    EXPECT_FALSE(rig.shows(tr("нет")));

    // The shortcut on an open search starts it over, the field still typed into.
    rig.press(SDL_SCANCODE_F, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(*rig.session.search, "");
    rig.ui.text("two");
    rig.frames(2);
    EXPECT_EQ(*rig.session.search, "two");

    rig.press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(rig.session.search);
    // Closing the search also drops the selection that marked the last match.
    EXPECT_FALSE(rig.session.terminal.selection());
    rig.frames(1);
    EXPECT_TRUE(rig.session.terminal.focused());

    // One click on the terminal takes the keyboard back from the field.
    rig.press(SDL_SCANCODE_F, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    ASSERT_TRUE(rig.session.search);
    EXPECT_FALSE(rig.session.terminal.focused());
    // A point well below the bar, within the terminal's area.
    rig.ui.click({300, 400}, rig.draw());
    rig.frames(1);
    EXPECT_TRUE(rig.session.terminal.focused());
}

TEST(SessionBar, TheMonitorViewReplacesTheTerminal) {
    BarRig rig;
    rig.session.state = connection_state::Connected{};
    rig.session.set_view(ViewMode::Monitor, rig.ctx);
    rig.frames(2);
    EXPECT_FALSE(rig.shows(tr("⚡ Сниппеты…")));
    rig.session.set_view(ViewMode::Terminal, rig.ctx);
    // Switching back only raises this request; the frames that follow turn it into real keyboard
    // focus, checked last.
    EXPECT_TRUE(rig.session.focus_terminal);
    rig.frames(2);
    EXPECT_TRUE(rig.session.terminal.focused());
}

}  // namespace
}  // namespace skelvane::ui
