/*
 * Checks how a selection is made from two cell positions, read back as text and kept on its text
 * as output scrolls, and how a search sets that same selection. Each test feeds bytes to a small
 * terminal and then compares the selected text or its grid range. Lines count from the top of the
 * screen, with negative numbers in the history. A search continues from the current selection, so
 * the order of the search calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "terminal/screen_text.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::terminal {
namespace {

// Runs a whole drag: anchor, move, read. The selection stays set on the terminal afterwards, so a
// caller may ignore the text and go on working with the selection.
std::string select(Terminal& t, SelectionType type, GridPoint from, Side from_side, GridPoint to, Side to_side) {
    t.start_selection(type, from, from_side);
    t.update_selection(to, to_side);
    return t.selection_text();
}

// The side says which half of a cell the pointer is on. Starting on the right half of column 0
// leaves out the "h", while ending on the right half of column 4 includes the "o".
TEST(Selection, TakesACellOnlyPastItsEdge) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "hello world");
    EXPECT_EQ(select(t, SelectionType::Simple, {0, 0}, Side::Left, {0, 4}, Side::Right), "hello");
    EXPECT_EQ(select(t, SelectionType::Simple, {0, 0}, Side::Right, {0, 4}, Side::Right), "ello");
    EXPECT_EQ(select(t, SelectionType::Simple, {0, 4}, Side::Right, {0, 0}, Side::Left), "hello");  // dragged back
    // A click without movement selects nothing.
    t.start_selection(SelectionType::Simple, {0, 3}, Side::Left);
    // The new anchor has also replaced the "hello" selected just before.
    EXPECT_FALSE(t.selection().has_value());
    EXPECT_EQ(t.selection_text(), "");
}

TEST(Selection, SelectsWordsAndLines) {
    Terminal t(12, 4, 10);
    feed_terminal(t, "cd /usr/lib(x) \"quoted\"\r\nnext line");
    // "cd /usr/lib(" fills the first row; the rest wrapped.
    EXPECT_EQ(select(t, SelectionType::Semantic, {0, 5}, Side::Left, {0, 5}, Side::Left), "/usr/lib");
    // A bracket ends a word and is selected alone, while the slashes above belong to the word.
    EXPECT_EQ(select(t, SelectionType::Semantic, {0, 11}, Side::Left, {0, 11}, Side::Left), "(");
    EXPECT_EQ(select(t, SelectionType::Semantic, {1, 5}, Side::Left, {1, 5}, Side::Left), "quoted");
    // Starting on the wrapped second row still takes the line from its beginning on row 0, and the
    // wrap adds no line break to the text.
    EXPECT_EQ(select(t, SelectionType::Lines, {1, 0}, Side::Left, {1, 0}, Side::Left), "cd /usr/lib(x) \"quoted\"");
    EXPECT_EQ(select(t, SelectionType::Lines, {0, 3}, Side::Left, {2, 0}, Side::Left),
              "cd /usr/lib(x) \"quoted\"\nnext line");
}

TEST(Selection, DropsTrailingBlanksAndKeepsWideCharactersWhole) {
    Terminal t(10, 3, 10);
    feed_terminal(t, "abc   \r\n\xe4\xb8\xad\xe6\x96\x87z");
    // The three typed spaces after "abc" are left out, though the range covers them.
    EXPECT_EQ(select(t, SelectionType::Simple, {0, 0}, Side::Left, {1, 4}, Side::Right),
              "abc\n\xe4\xb8\xad\xe6\x96\x87z");
    // Starting on the right half of a wide character takes all of it.
    EXPECT_EQ(select(t, SelectionType::Simple, {1, 1}, Side::Left, {1, 2}, Side::Right), "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(Selection, StaysOnItsTextWhileOutputScrolls) {
    Terminal t(10, 3, 5);
    feed_terminal(t, "target\r\n");
    select(t, SelectionType::Lines, {0, 0}, Side::Left, {0, 0}, Side::Left);
    feed_terminal(t, "a\r\nb\r\nc\r\n");
    EXPECT_EQ(t.selection()->start.line, -2);
    EXPECT_EQ(t.selection_text(), "target");
    // Once its lines leave the history, it is gone.
    for (int i = 0; i < 10; ++i) feed_terminal(t, "x\r\n");
    EXPECT_FALSE(t.selection().has_value());
}

TEST(Search, MatchesTheLiteralTextInEitherCase) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "abc a.c ABC");
    ASSERT_TRUE(search_terminal(t, ".", false));
    EXPECT_EQ(t.selection(), (SelectionRange{{0, 5}, {0, 5}}));
    // As a pattern, "A.C" would also match "ABC" further on; taken literally it fits columns 4 to
    // 6 alone.
    ASSERT_TRUE(search_terminal(t, "A.C", false));
    EXPECT_EQ(t.selection(), (SelectionRange{{0, 4}, {0, 6}}));
    ASSERT_TRUE(search_terminal(t, "abc", false));
    EXPECT_EQ(t.selection_text(), "ABC");
    ASSERT_TRUE(search_terminal(t, "abc", false));  // wrapped round
    EXPECT_EQ(t.selection(), (SelectionRange{{0, 0}, {0, 2}}));
}

TEST(Search, BackwardWalksUpAndWrapsToTheBottom) {
    Terminal t(20, 4, 10);
    feed_terminal(t, "match one\r\nother\r\nmatch two");
    // With nothing selected yet, the backward search finds the lowest match first.
    ASSERT_TRUE(search_terminal(t, "match", true));
    EXPECT_EQ(t.selection()->start, (GridPoint{2, 0}));
    ASSERT_TRUE(search_terminal(t, "match", true));
    EXPECT_EQ(t.selection()->start, (GridPoint{0, 0}));
    ASSERT_TRUE(search_terminal(t, "match", true));
    EXPECT_EQ(t.selection()->start, (GridPoint{2, 0}));
    // Forward from there wraps to the top.
    ASSERT_TRUE(search_terminal(t, "match", false));
    EXPECT_EQ(t.selection()->start, (GridPoint{0, 0}));
}

TEST(Search, FindsTextInTheHistoryAndAcrossWrappedLinesAndScrollsToIt) {
    Terminal t(10, 3, 100);
    feed_terminal(t, "needle at top\r\n");
    for (int i = 0; i < 20; ++i) feed_terminal(t, "filler\r\n");
    // The first row holds exactly ten characters, "needle at ", so the match begins at column 7
    // and ends on the first cell of the next row. Two rows of text, twenty fillers and the cursor
    // row make 23 lines; three are on screen, which puts the first at -20.
    ASSERT_TRUE(search_terminal(t, "at t", false));  // "needle at " | "top" wrapped
    const auto found = *t.selection();
    EXPECT_EQ(found.start, (GridPoint{-20, 7}));
    EXPECT_EQ(found.end, (GridPoint{-19, 0}));
    // The view has scrolled back by twenty lines, so the row where the match starts is visible.
    EXPECT_EQ(t.display_offset(), 20);
    EXPECT_EQ(t.selection_text(), "at t");
}

TEST(Search, LeavesTheSelectionWhenNothingMatches) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "some text");
    ASSERT_TRUE(search_terminal(t, "text", false));
    EXPECT_FALSE(search_terminal(t, "absent", true));
    // An empty search text counts as no match and, like the failed search before it, keeps "text"
    // selected.
    EXPECT_FALSE(search_terminal(t, "", false));
    EXPECT_EQ(t.selection_text(), "text");
    // Text from another script matches case-insensitively too.
    feed_terminal(t, "\r\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    // The two cases of the second letter differ in their first UTF-8 byte as well, so case must be
    // compared by character, not by byte.
    EXPECT_TRUE(search_terminal(t, "\xd0\xbf\xd0\xa0\xd0\x98", false));
}

}  // namespace
}  // namespace skelvane::terminal
