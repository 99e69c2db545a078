/*
 * Checks the path of a snippet from its stored text to the bytes sent, and the two pieces of UI
 * around it. The picker and the manager are drawn in headless frames by small rigs that keep the
 * state between frames and collect every result returned. Tests change that state directly or
 * click on text found in the last frame, so frames must be drawn before anything is looked up. The
 * picker hands back the raw command with its run flag, and the conversion to bytes is a separate
 * step. The manager edits a working copy and hands the list back with a flag that says whether to
 * save.
 */
#include <gtest/gtest.h>

#include "ui/snippets/snippet_picker.hpp"
#include "ui/snippets/snippets_manager.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::snippets {
namespace {

using config::Snippet;

Snippet snippet(std::string name, std::string command, bool run = true) {
    Snippet s;
    s.name = std::move(name);
    s.command = std::move(command);
    s.run = run;
    return s;
}

// Each line feed is replaced by itself and an existing carriage return is kept, so "\r\n" turns
// into two returns. Run adds its return even when the text already ends in one: "ls\n" gives
// "ls\r\r", and an empty command gives a lone "\r".
TEST(SnippetBytes, LineFeedsBecomeCarriageReturnsAndRunAddsOne) {
    EXPECT_EQ(snippet_input_bytes("ls\n", true), "ls\r\r");
    EXPECT_EQ(snippet_input_bytes("a\r\nb", false), "a\r\rb");
    EXPECT_EQ(snippet_input_bytes("", true), "\r");
    EXPECT_EQ(snippet_input_bytes("echo ü", false), "echo ü");
}

// The limit counts characters, not bytes, and the ellipsis takes one of them: 40 letters at a
// limit of 34 become 33 and "…", while exactly 34 stay whole. The four two-byte letters of "ёжик"
// at a limit of 3 keep two. A carriage return is dropped just when a line feed follows it.
TEST(SnippetBytes, FirstLineIsCutToTheCharacterLimit) {
    const std::string forty(40, 'x');
    EXPECT_EQ(first_line_ellipsized(forty, 34), std::string(33, 'x') + "…");
    EXPECT_EQ(first_line_ellipsized(std::string(34, 'y'), 34), std::string(34, 'y'));
    EXPECT_EQ(first_line_ellipsized("df -h\r\nfree -m", 34), "df -h");
    EXPECT_EQ(first_line_ellipsized("ёжик", 3), "ёж…");
    EXPECT_EQ(first_line_ellipsized("a\r", 34), "a\r");  // no line feed: nothing dropped
}

// The picker drawn in a window, as the session bar's pop-up shows it.
struct PickerRig {
    // The function captures the rig by pointer, so the rig must outlive it. The fields are read
    // again on each frame, which lets a test change the query or the session count between frames.
    // The picker writes to_all back when its box is clicked.
    std::function<void()> drawer() {
        return [this] {
            testing::in_window(
                [&] {
                    if (auto p = show_snippet_picker(search, snippets, connected, to_all, rgb(230, 230, 230),
                                                     rgb(120, 120, 120)))
                        picks.push_back(*p);
                },
                {500, 600});
        };
    }
    void frames(int n = 3) { ui.frames(n, drawer()); }

    testing::HeadlessUi ui;
    std::vector<Snippet> snippets{snippet("Disk usage", "df -h"), snippet("Uptime", "uptime\n", false),
                                  snippet("Long", std::string(40, 'z') + "\nsecond line")};
    std::string search;
    std::size_t connected = 1;
    bool to_all = false;
    std::vector<SnippetPick> picks;
};

TEST(SnippetPicker, RowsFilterByTheLowerCasedQueryAndAClickPicks) {
    PickerRig rig;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Disk usage"));
    // The row shows the first line cut at 34 characters: 33 letters and the ellipsis.
    EXPECT_TRUE(rig.ui.find_exact(std::string(33, 'z') + "…"));
    EXPECT_FALSE(rig.ui.find_text("second line"));

    rig.search = "UPT";
    rig.frames();
    EXPECT_FALSE(rig.ui.find_text("Disk usage"));
    const auto uptime = rig.ui.find_text("Uptime");
    ASSERT_TRUE(uptime);
    rig.ui.click(uptime->centre(), rig.drawer());
    // A click is drawn over several frames but must be reported as one pick.
    ASSERT_EQ(rig.picks.size(), 1u);
    EXPECT_EQ(rig.picks[0].kind, SnippetPick::Kind::Send);
    // The command comes back untouched, with its line feed, next to its own run flag.
    EXPECT_EQ(rig.picks[0].command, "uptime\n");
    EXPECT_FALSE(rig.picks[0].run);

    rig.search = "qqq";
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Нет подходящих сниппетов"));
    // The row that opens the manager stays within reach when the query matches no snippet.
    const auto manage = rig.ui.find_text("Управлять…");
    ASSERT_TRUE(manage);
    rig.ui.click(manage->centre(), rig.drawer());
    EXPECT_EQ(rig.picks.back().kind, SnippetPick::Kind::OpenManager);
}

TEST(SnippetPicker, ToAllNeedsTwoConnectedSessionsAndTravelsWithThePick) {
    PickerRig rig;
    rig.frames();
    const auto one = rig.ui.find_text("Во все сессии (1)");
    ASSERT_TRUE(one);
    // The box is drawn to the left of its label, so the click lands 8 pixels before the text
    // starts.
    rig.ui.click({one->min.x - 8, one->centre().y}, rig.drawer());
    EXPECT_FALSE(rig.to_all);  // disabled

    rig.connected = 3;
    rig.frames();
    const auto three = rig.ui.find_text("Во все сессии (3)");
    ASSERT_TRUE(three);
    rig.ui.click({three->min.x - 8, three->centre().y}, rig.drawer());
    EXPECT_TRUE(rig.to_all);
    rig.ui.click(rig.ui.find_text("Disk usage")->centre(), rig.drawer());
    ASSERT_EQ(rig.picks.size(), 1u);
    EXPECT_TRUE(rig.picks[0].to_all);
    // The picked command "df -h" has run set by default, so one carriage return is added.
    EXPECT_EQ(snippet_input_bytes(rig.picks[0].command, rig.picks[0].run), "df -h\r");
}

// The row itself shows the first line alone, so finding "second line" on screen proves that the
// tooltip is open.
TEST(SnippetPicker, TheWholeCommandIsTheTooltip) {
    PickerRig rig;
    rig.frames();
    rig.ui.mouse_move(rig.ui.find_text("Long")->centre());
    rig.frames(4);
    EXPECT_TRUE(rig.ui.find_text("second line"));
}

// The manager over its working copy.
struct ManagerRig {
    // The dialog works on what open_snippets_edit builds from the list, and the tests look into
    // that copy through edit.
    explicit ManagerRig(std::vector<Snippet> list) : edit(open_snippets_edit(list)) {}
    std::function<void()> drawer() {
        return [this] {
            testing::in_window([] { ImGui::TextUnformatted("session"); }, {1200, 760});
            // Called after the window has ended, so the dialog is drawn as a window of its own.
            // The rig goes on drawing it after a result, and one test can collect several.
            if (auto r = show_snippets_manager(*ImGui::GetCurrentContext(), edit)) results.push_back(*r);
        };
    }
    void frames(int n = 3) { ui.frames(n, drawer()); }
    // An exact match is tried first, so a label that is also part of a longer text hits its own
    // widget. A failed ASSERT_TRUE leaves just this helper; the test that called it runs on.
    void click(std::string_view text) {
        auto found = ui.find_exact(text);
        if (!found) found = ui.find_text(text);
        ASSERT_TRUE(found) << text;
        ui.click(found->centre(), drawer());
        frames(2);  // the dialog fits its contents a frame late and stays centred
    }

    testing::HeadlessUi ui;
    SnippetsEdit edit;
    std::vector<SnippetsManagerResult> results;
};

TEST(SnippetsManager, EmptyListAddsTwoNewSnippetsAndSavesThemAsTheyAre) {
    ManagerRig rig({});
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Выберите сниппет слева"));
    rig.click("+ Добавить");
    rig.click("+ Добавить");
    rig.frames();
    ASSERT_EQ(rig.edit.snippets.size(), 2u);
    // Selection goes by id, so two snippets added one after the other need different ones.
    EXPECT_NE(rig.edit.snippets[0].id, rig.edit.snippets[1].id);
    EXPECT_EQ(rig.edit.snippets[1].name, "Новый сниппет");
    EXPECT_TRUE(rig.edit.snippets[1].run);
    EXPECT_EQ(rig.edit.selected, rig.edit.snippets[1].id);
    // A blank name must neither stop the save nor be filled in: the result equals the working
    // copy.
    rig.edit.snippets[0].name = "";
    rig.click("Сохранить");
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_TRUE(rig.results[0].save);
    EXPECT_EQ(rig.results[0].snippets, rig.edit.snippets);
}

TEST(SnippetsManager, EditingSelectingAndDeletingWorkOnTheCopy) {
    // The name of three spaces is shown as "Без названия", but the stored name must stay as it is,
    // which is checked again after the deletion.
    ManagerRig rig({snippet("first", "one"), snippet("   ", "two"), snippet("third", "three")});
    rig.frames();
    EXPECT_TRUE(rig.ui.find_exact("Без названия"));
    rig.click("third");
    rig.frames();
    EXPECT_EQ(rig.edit.selected, rig.edit.snippets[2].id);
    rig.click("three");  // the command field
    // The click puts the caret somewhere inside the word, so End moves it behind the last letter
    // before typing. The key is held for one frame and then released, so that the field sees the
    // press.
    rig.ui.key(SDL_SCANCODE_END, true);
    rig.frames(1);
    rig.ui.key(SDL_SCANCODE_END, false);
    rig.ui.text("\tx");
    rig.frames(1);
    EXPECT_EQ(rig.edit.snippets[2].command, "three\tx");  // Tab is typed, not a focus move

    rig.click("Удалить сниппет");
    ASSERT_EQ(rig.edit.snippets.size(), 2u);
    // Deleting the selected last snippet moves the selection to the first one, not to its
    // neighbour.
    EXPECT_EQ(rig.edit.selected, rig.edit.snippets[0].id);
    EXPECT_EQ(rig.edit.snippets[1].name, "   ");
    EXPECT_TRUE(rig.results.empty());
}

TEST(SnippetsManager, EscapeBackdropAndCancelDiscard) {
    ManagerRig rig({snippet("a", "b")});
    rig.frames();
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.drawer());
    ASSERT_FALSE(rig.results.empty());
    EXPECT_FALSE(rig.results[0].save);
    // Emptied so that the next two ways out are counted from zero: the click outside gives result
    // 0 and the button gives result 1.
    rig.results.clear();
    rig.frames();
    // A point near the window's corner, outside the centred dialog.
    rig.ui.click({3, 3}, rig.drawer());
    ASSERT_EQ(rig.results.size(), 1u);
    EXPECT_FALSE(rig.results[0].save);
    rig.click("Отмена");
    EXPECT_EQ(rig.results.size(), 2u);
    EXPECT_FALSE(rig.results[1].save);
}

}  // namespace
}  // namespace skelvane::ui::snippets
