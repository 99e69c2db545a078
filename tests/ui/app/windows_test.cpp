// The window list between frames: new windows, closed windows, the root
// window taking over another window's content, dialogs and notices moving
// with their windows.
#include <gtest/gtest.h>

#include "ui/app/app_frame.hpp"
#include "ui/app/test_app.hpp"

namespace skelvane::ui::app {
namespace {

using skelvane::testing::TempDir;
using testing::make_state;
using testing::test_services;
using testing::toast_texts;
using testing::Wakes;

class WindowsTest : public ::testing::Test {
protected:
    // Turns `count` queued requests into windows with a single manage_windows call. The second
    // argument is the number of the window being drawn, here the root.
    void open_windows(int count) {
        for (int i = 0; i < count; ++i) state->window_requests.emplace_back(requests::NewWindow{});
        manage_windows(*state, 0);
    }
    std::vector<std::uint64_t> numbers() const {
        std::vector<std::uint64_t> result;
        for (const AppWindow& window : state->windows) result.push_back(window.number);
        return result;
    }
    // The lookup is dereferenced as it is, so ask only for a number that is in the list.
    AppWindow& window(std::uint64_t number) { return *state->window_by_number(number); }

    // The folder and the wake record come before the state: members are built in this order and
    // destroyed in reverse, so both outlive the state made from them.
    TempDir dir;
    Wakes wakes;
    std::unique_ptr<AppState> state = make_state(test_services(dir.path(), wakes));
};

TEST_F(WindowsTest, WindowNumbersAndTitlesAreNeverReused) {
    state->window_requests.emplace_back(requests::NewWindow{.session = std::nullopt, .position = ImVec2(132, 64)});
    manage_windows(*state, 0);
    ASSERT_EQ(numbers(), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(window(1).initial_position->x, 132.0f);
    // The numbers are now 0 to 3. Closing 2 leaves a gap, and the next window gets 4 rather than
    // filling it. A title shows the number plus one, so window 4 is "Skelvane 5".
    open_windows(2);
    window(2).closed = true;
    manage_windows(*state, 0);
    open_windows(1);
    EXPECT_EQ(numbers(), (std::vector<std::uint64_t>{0, 1, 3, 4}));
    EXPECT_EQ(window_title(0), "Skelvane");
    EXPECT_EQ(window_title(1), "Skelvane 2");
    EXPECT_EQ(window_title(4), "Skelvane 5");
}

TEST_F(WindowsTest, ClosingTheRootMovesTheNextOpenWindowIntoIt) {
    open_windows(2);
    // Window 1 is marked in three ways, by a toast, a search text and the settings dialog, to show
    // that its whole content moves. Number 1 then disappears, while window 2 keeps both its number
    // and its content.
    notify(window(1).toasts, {"in window 1", false});
    window(1).host_search = "db";
    window(2).host_search = "other";
    state->settings_owner = 1;
    window(0).closed = true;

    const WindowChanges changes = manage_windows(*state, 0);
    EXPECT_FALSE(changes.end_program);
    ASSERT_EQ(numbers(), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(toast_texts(window(0)), std::vector<std::string>{"in window 1"});
    EXPECT_EQ(window(0).host_search, "db");
    EXPECT_FALSE(window(0).closed);
    EXPECT_EQ(window(2).host_search, "other");
    // The dialog of the promoted window now belongs to the root.
    EXPECT_EQ(state->settings_owner, 0u);
}

TEST_F(WindowsTest, ClosingTheLastOpenWindowEndsTheProgram) {
    open_windows(1);
    window(1).closed = true;
    // Both windows close in the same round, so none is left to take the root's place. The root's
    // record stays in the list even so, with its closed flag cleared.
    window(0).closed = true;
    EXPECT_TRUE(manage_windows(*state, 0).end_program);
    EXPECT_EQ(numbers(), std::vector<std::uint64_t>{0});
    EXPECT_FALSE(window(0).closed);
}

TEST_F(WindowsTest, ADialogOfAClosedWindowMovesToTheRoot) {
    open_windows(3);
    state->settings_owner = 3;
    state->snippets_owner = 2;
    window(3).closed = true;
    // The closing window is also the one being drawn. Only the dialog it owned moves; the snippets
    // dialog stays with window 2, which is still open.
    manage_windows(*state, 3);
    EXPECT_EQ(state->settings_owner, 0u);
    EXPECT_EQ(state->snippets_owner, 2u);
}

TEST_F(WindowsTest, LateNoticesGoToTheWindowBeingDrawn) {
    open_windows(1);
    // Empties the record of wakes from opening the window, so that the one read below comes from
    // the notice.
    wakes.take();
    queue_notice(*state, {"from a dialog", true});
    manage_windows(*state, 1);
    EXPECT_EQ(toast_texts(window(1)), std::vector<std::string>{"from a dialog"});
    EXPECT_TRUE(state->notices.empty());
    EXPECT_EQ(wakes.take().back().window, 1u);

    // A window that has gone meanwhile: the root takes them.
    queue_notice(*state, {"orphan", false});
    manage_windows(*state, 7);
    EXPECT_EQ(toast_texts(window(0)), std::vector<std::string>{"orphan"});
}

}  // namespace
}  // namespace skelvane::ui::app
