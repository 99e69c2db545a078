// Resizing: wrapped text is joined and wrapped again, lines move between the
// screen and the history, and the cursor stays on its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/screen_text.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::terminal {
namespace {

using testing::all_lines;
using testing::cell;
using testing::row_text;
using testing::screen;
using Lines = std::vector<std::string>;

TEST(Reflow, RewrapsWrappedTextBothWays) {
    Terminal t(20, 4, 100);
    feed_terminal(t, "0123456789abcdefghijXYZ\r\nshort");
    EXPECT_EQ(screen(t), (Lines{"0123456789abcdefghij", "XYZ", "short", ""}));

    // At 10 columns the 20-character row splits in two, so three rows of content become four and
    // use up the blank row below. Nothing has to enter the history, which is why all_lines returns
    // just the four screen rows.
    resize_terminal(t, 10, 4);
    EXPECT_EQ(all_lines(t), (Lines{"0123456789", "abcdefghij", "XYZ", "short"}));
    EXPECT_TRUE(t.line(1).continuation);  // "abcdefghij" continues the line before it
    EXPECT_TRUE(t.line(2).continuation);
    EXPECT_FALSE(t.line(3).continuation);
    EXPECT_EQ(t.cursor().position, (GridPoint{3, 5}));

    // Widening must undo the split using the continuation flags alone. "short" came after a real
    // line break, so it stays on its own row.
    resize_terminal(t, 20, 4);
    EXPECT_EQ(screen(t), (Lines{"0123456789abcdefghij", "XYZ", "short", ""}));
    EXPECT_EQ(t.history_size(), 0u);
    EXPECT_EQ(t.cursor().position, (GridPoint{2, 5}));
    // Text typed after the resize continues where the cursor stood.
    feed_terminal(t, "er");
    EXPECT_EQ(row_text(t, 2), "shorter");
}

// The prompt and text end at column 13, and moving back five cells puts the cursor on column 8. At
// width 4 that character starts the third row; at width 30 it is at column 8 again.
TEST(Reflow, KeepsTheCursorOnItsCharacter) {
    Terminal t(20, 4, 100);
    feed_terminal(t, "$ hello world\x1b[5D");  // on the "w"
    resize_terminal(t, 4, 4);
    const auto pos = t.cursor().position;
    EXPECT_EQ(cell(t, pos.line, pos.column).ch, U'w');
    resize_terminal(t, 30, 4);
    EXPECT_EQ(t.cursor().position, (GridPoint{0, 8}));
}

TEST(Reflow, MovesLinesBetweenTheScreenAndTheHistory) {
    Terminal t(10, 5, 100);
    // Seven lines and the empty cursor row make eight, so three are already in the history of this
    // five-row screen.
    for (int i = 0; i < 7; ++i) feed_terminal(t, "l" + std::to_string(i) + "\r\n");
    EXPECT_EQ(screen(t), (Lines{"l3", "l4", "l5", "l6", ""}));

    resize_terminal(t, 10, 3);
    EXPECT_EQ(screen(t), (Lines{"l5", "l6", ""}));
    EXPECT_EQ(t.history_size(), 5u);
    EXPECT_EQ(t.cursor().position, (GridPoint{2, 0}));

    // Growing by three rows takes three lines back out of the history, leaving two there. The
    // cursor moves down by the same three rows, from 2 to 5.
    resize_terminal(t, 10, 6);
    EXPECT_EQ(screen(t), (Lines{"l2", "l3", "l4", "l5", "l6", ""}));
    EXPECT_EQ(t.cursor().position, (GridPoint{5, 0}));
}

TEST(Reflow, DropsBlankRowsUnderTheCursorBeforeText) {
    Terminal t(10, 6, 100);
    feed_terminal(t, "top\r\n$ ");
    resize_terminal(t, 10, 3);
    // Four blank rows lie below the prompt, so losing three rows costs no text and "top" stays on
    // screen.
    EXPECT_EQ(screen(t), (Lines{"top", "$", ""}));
    EXPECT_EQ(t.history_size(), 0u);
    EXPECT_EQ(t.cursor().position, (GridPoint{1, 2}));
}

TEST(Reflow, NeverSplitsAWideCharacter) {
    Terminal t(5, 3, 100);
    feed_terminal(t, "abc\xe4\xb8\xad");
    // One cell is left after "abc" at width 4, too narrow for a two-cell character, so it moves
    // whole to the next row.
    resize_terminal(t, 4, 3);
    EXPECT_EQ(screen(t), (Lines{"abc", "\xe4\xb8\xad", ""}));
    EXPECT_TRUE(cell(t, 1, 0).has(CellFlags::wide));
    EXPECT_TRUE(t.line(1).continuation);
    // Widening joins them again without the padding cell.
    resize_terminal(t, 6, 3);
    EXPECT_EQ(row_text(t, 0), "abc\xe4\xb8\xad");
}

TEST(Reflow, HoldsTheHistoryLimitWhenNarrowingAddsLines) {
    Terminal t(20, 2, 5);
    // The six full rows are one wrapped line without line breaks. At width 10 they become twelve
    // rows: two on screen and ten for the history, which keeps the newest five.
    for (int i = 0; i < 6; ++i) feed_terminal(t, std::string(20, static_cast<char>('a' + i)));
    EXPECT_EQ(t.history_size(), 4u);
    resize_terminal(t, 10, 2);
    EXPECT_EQ(t.history_size(), 5u);
    EXPECT_EQ(row_text(t, 1), std::string(10, 'f'));
}

TEST(Reflow, ReflowsTheShellBehindTheAlternateScreen) {
    Terminal t(10, 3, 100);
    feed_terminal(t, "0123456789abc\r\n$ ");
    feed_terminal(t, "\x1b[?1049h\x1b[2;2Hvim");
    resize_terminal(t, 5, 3);
    EXPECT_TRUE(t.modes().alt_screen);
    EXPECT_EQ(row_text(t, 1), " vim");
    feed_terminal(t, "\x1b[?1049l");
    // The shell's text now takes four rows on a three-row screen, so "01234" is in the history and
    // the prompt is still on row 2.
    EXPECT_EQ(all_lines(t), (Lines{"01234", "56789", "abc", "$"}));
    // The cursor saved on entering followed the shell's text.
    EXPECT_EQ(t.cursor().position, (GridPoint{2, 2}));
    feed_terminal(t, "ls");
    EXPECT_EQ(row_text(t, 2), "$ ls");
}

}  // namespace
}  // namespace skelvane::terminal
