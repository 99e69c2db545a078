/*
 * Feeds raw bytes and escape sequences to a Terminal and checks what they leave behind. Screen and
 * history are read through row_text, cell and line, where row 0 is the top of the screen and
 * negative rows reach back into the history. Effects meant for the outside, such as replies,
 * titles, the bell and clipboard stores, wait in the terminal until a drain hands them over and
 * empties the queue. Positions inside escape sequences count from 1, while the rows and columns
 * checked here count from 0. The tests build their own terminals and share no state.
 */
#include "terminal/terminal.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/screen_text.hpp"

namespace skelvane::terminal {
namespace {

using testing::cell;
using testing::replies;
using testing::row_text;
using testing::screen;

TEST(Terminal, AppliesTheMinimumSize) {
    // A size below 2 columns by 1 row is raised to that minimum, so a wide character, which takes
    // two cells, still fits on a line.
    Terminal t = new_terminal(0, 0, 100);
    EXPECT_EQ(t.columns(), 2u);
    EXPECT_EQ(t.rows(), 1u);
    EXPECT_TRUE(resize_terminal(t, 80, 24));
    // The result tells whether the size changed, so asking for the same 80 by 24 again gives
    // false.
    EXPECT_FALSE(resize_terminal(t, 80, 24));
    EXPECT_TRUE(resize_terminal(t, 1, 0));
    EXPECT_EQ(t.columns(), 2u);
    EXPECT_EQ(t.rows(), 1u);
    // The comparison uses the raised size: 0 by 1 becomes 2 by 1, which the terminal already has,
    // so nothing changes.
    EXPECT_FALSE(resize_terminal(t, 0, 1));
}

TEST(Terminal, DrawsTextColoursAndTheCursor) {
    Terminal t(20, 5, 100);
    // "plain " fills columns 0 to 5, "red" 6 to 8, a space 9 and the x column 10. The second
    // colour sequence holds two colours in one list: palette entry 200 for the text and the direct
    // colour 1, 2, 3 behind it.
    feed_terminal(t, "plain \x1b[1;31mred\x1b[0m \x1b[38;5;200;48;2;1;2;3mx\x1b[m\r\nnext");
    EXPECT_EQ(row_text(t, 0), "plain red x");
    EXPECT_EQ(row_text(t, 1), "next");
    // Bold leaves the palette index at 1; it is kept as a flag beside the colour and does not turn
    // it into a bright one.
    EXPECT_EQ(cell(t, 0, 6).fg, Color::indexed(1));
    EXPECT_TRUE(cell(t, 0, 6).has(CellFlags::bold));
    EXPECT_TRUE(cell(t, 0, 5).fg.is_default());
    EXPECT_EQ(cell(t, 0, 10).fg, Color::indexed(200));
    EXPECT_EQ(cell(t, 0, 10).bg, Color::rgb(1, 2, 3));
    EXPECT_EQ(t.cursor().position, (GridPoint{1, 4}));
}

TEST(Terminal, JoinsRepliesOfOneFeedIntoOneWrite) {
    Terminal t(80, 24, 100);
    // Moves the cursor to row 5, column 7, then asks for the device attributes, the cursor
    // position and the text size. The replies must come back in the order of the questions,
    // because the application matches them by order.
    feed_terminal(t, "\x1b[5;7H\x1b[c\x1b[6n\x1b[18t");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<term_action::Write>(actions[0]).bytes, "\x1b[?1;2c\x1b[5;7R\x1b[8;24;80t");
    // The first drain took the action out of the queue; a second one must not send the same reply
    // again.
    EXPECT_TRUE(drain_terminal_events(t).empty());
}

TEST(Terminal, AnswersThePixelSizeWithZero) {
    Terminal t(80, 24, 100);
    // The question is for the window's size in pixels. It still gets a well-formed answer, height
    // 0 and width 0, so an application waiting for one is not left hanging.
    feed_terminal(t, "\x1b[14t");
    EXPECT_EQ(replies(drain_terminal_events(t)), "\x1b[4;0;0t");
}

TEST(Terminal, TitleSetThenResetGivesOneTitleActionAndNoTitle) {
    Terminal t(80, 24, 100);
    // An empty title text removes the title. That shows in title() and adds no second action, so
    // the one action drained still carries "first".
    feed_terminal(t, "\x1b]2;first\x07\x1b]2;\x07");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<term_action::Title>(actions[0]).text, "first");
    EXPECT_FALSE(t.title().has_value());
}

TEST(Terminal, KeepsATitleSplitAcrossReadsAndRestoresItFromTheStack) {
    Terminal t(80, 24, 100);
    // The sequence is cut in the middle of a word, so the first half has to survive until the next
    // read. This title ends with ESC and a backslash, where other tests end theirs with BEL.
    feed_terminal(t, "\x1b]0;vim sess");
    feed_terminal(t, "ion\x1b\\");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(t.title(), "vim session");
    // vim, less and man push the title, set their own, and pop it.
    feed_terminal(t, "\x1b[22;0;0t\x1b]2;man ls\x07\x1b[23;0;0t");
    actions = drain_terminal_events(t);
    // Setting "man ls" gives the first action and the pop gives the second; the push by itself
    // gives none.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(std::get<term_action::Title>(actions[1]).text, "vim session");
    EXPECT_EQ(t.title(), "vim session");
}

TEST(Terminal, BoundsAndCleansAHugeTitle) {
    Terminal t(80, 24, 100);
    // Far over the limit, with a line break at byte 5 and a byte at 6 that cannot start a UTF-8
    // character. The line break is dropped and the bad byte becomes U+FFFD, so five x and its
    // three bytes make up the first eight.
    std::string title(3'000'000, 'x');
    title[5] = '\n';
    title[6] = '\x9b';  // not UTF-8
    feed_terminal(t, "\x1b]2;" + title + "\x07");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    const auto& text = std::get<term_action::Title>(actions[0]).text;
    EXPECT_LE(text.size(), 4096u);
    EXPECT_EQ(text.substr(0, 8), "xxxxx\xEF\xBF\xBD");
}

TEST(Terminal, CutsATitleOverTheLimitBeforeTheCharacterThatCrossesIt) {
    // Characters of 2, 3 and 4 bytes are tried after each lead from 4090 to 4096, so the limit
    // falls at different places inside a character. With 3-byte characters, a lead of 4090 gives
    // 4090 + 3 + 3 = 4096 and fits exactly, while a lead of 4091 stops at 4094 because the next
    // one would reach 4097.
    for (std::string_view character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
        for (std::size_t lead = 4090; lead <= 4096; ++lead) {
            SCOPED_TRACE(::testing::Message() << character.size() << "-byte characters after " << lead << " bytes");
            std::string title(lead, 'x');
            while (title.size() < 5000) title += character;
            for (std::size_t read : {std::size_t{0}, std::size_t{333}}) {  // whole, or over many reads
                Terminal t(80, 24, 100);
                const std::string input = "\x1b]2;" + title + "\x07";
                // A read of 0 stands for the whole input: the step is then its full size and the
                // loop runs once. Steps of 333 bytes also split characters between reads, which
                // must not change the result.
                for (std::size_t i = 0; i < input.size(); i += read ? read : input.size())
                    feed_terminal(t, std::string_view(input).substr(i, read ? read : input.size()));
                // title() is dereferenced only when an action came. Without one the text stays
                // empty and the lower bound below fails, instead of an empty optional being read.
                const std::string shown = t.drain_events().empty() ? "" : *t.title();
                // Both bounds together ask for the longest run of whole characters: one more would
                // pass 4096, so the cut may lose at most the character's size less one byte.
                EXPECT_GT(shown.size(), 4096u - character.size());
                EXPECT_LE(shown.size(), 4096u);
                EXPECT_EQ(shown, title.substr(0, shown.size()));
            }
        }
    }
}

TEST(Terminal, StoresToTheClipboardButNeverAnswersAReadOrAColourQuery) {
    Terminal t(80, 24, 100);
    // The payload is base64, and the action carries the decoded text.
    feed_terminal(t, "\x1b]52;c;aGVsbG8gd29ybGQ=\x07");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<term_action::Clipboard>(actions[0]).text, "hello world");

    // Asks for the clipboard, the text colour, the background and palette entry 1. Silence is the
    // expected result: a reply would go to the application as input, and a clipboard reply would
    // hand it the user's text.
    feed_terminal(t, "\x1b]52;c;?\x07\x1b]10;?\x07\x1b]11;?\x1b\\\x1b]4;1;?\x07");
    EXPECT_TRUE(drain_terminal_events(t).empty());
}

TEST(Terminal, DropsAClipboardStoreTooLargeToKeep) {
    Terminal t(80, 24, 100);
    // 2097152 / 3 * 4 is 2796200 in whole numbers, which decodes to 2097150 bytes, two short of 2
    // MiB. The length is a multiple of four, so the base64 is well formed and size is what gets it
    // dropped.
    std::string payload((2 << 20) / 3 * 4, 'A');  // 2 MiB once decoded
    feed_terminal(t, "\x1b]52;c;" + payload + "\x07");
    EXPECT_TRUE(drain_terminal_events(t).empty());
    // A small store right after the dropped one must work, which shows that nothing of the large
    // payload stays behind in the parser.
    feed_terminal(t, "\x1b]52;c;b2s=\x07");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<term_action::Clipboard>(actions[0]).text, "ok");
}

TEST(Terminal, RingsTheBellAndKeepsTheOrderOfActions) {
    Terminal t(80, 24, 100);
    // The BEL that ends the title belongs to its sequence and does not ring, so there is one Bell
    // and three actions, in the order their causes were fed.
    feed_terminal(t, "\a\x1b]2;t\x07\x1b[6n");
    auto actions = drain_terminal_events(t);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<term_action::Bell>(actions[0]));
    EXPECT_TRUE(std::holds_alternative<term_action::Title>(actions[1]));
    EXPECT_TRUE(std::holds_alternative<term_action::Write>(actions[2]));
}

TEST(Terminal, AppliesColoursThatTheApplicationSets) {
    Terminal t(80, 24, 100);
    // One sequence sets two palette entries as index and colour pairs. Components come with
    // different digit counts and are brought to 8 bits: ffff becomes 255, 8080 becomes 128, and in
    // #abc each digit is doubled to aa, bb, cc.
    feed_terminal(t, "\x1b]4;1;rgb:ff/80/00;200;#102030\x07\x1b]11;rgb:0000/ffff/8080\x1b\\\x1b]12;#abc\x07");
    EXPECT_EQ(t.colors().indexed[1], (Rgb{255, 128, 0}));
    EXPECT_EQ(t.colors().indexed[200], (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(t.colors().background, (Rgb{0, 255, 128}));
    EXPECT_EQ(t.colors().cursor, (Rgb{0xaa, 0xbb, 0xcc}));
    // Resetting with an index clears that entry alone, so 200 keeps its colour; the other sequence
    // clears the background.
    feed_terminal(t, "\x1b]104;1\x07\x1b]111\x07");
    EXPECT_FALSE(t.colors().indexed[1].has_value());
    EXPECT_TRUE(t.colors().indexed[200].has_value());
    EXPECT_FALSE(t.colors().background.has_value());
    // The literal is split because a hex escape takes in as many hex digits as follow, and c is
    // one. Joined up, it would no longer be ESC followed by c, the full reset.
    feed_terminal(t,
                  "\x1b"
                  "c");
    EXPECT_FALSE(t.colors().cursor.has_value());
}

TEST(Terminal, KeepsScrollbackUpToItsLimit) {
    Terminal t(10, 3, 5);
    for (int i = 0; i < 20; ++i) feed_terminal(t, "line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(t.history_size(), 5u);
    EXPECT_EQ(row_text(t, -5), "line 13");
    EXPECT_EQ(row_text(t, -1), "line 17");
    EXPECT_EQ(screen(t), (std::vector<std::string>{"line 18", "line 19", ""}));

    // Lowering the limit drops the oldest lines at once and leaves 16 and 17.
    apply_scrollback(t, 2);
    EXPECT_EQ(t.history_size(), 2u);
    EXPECT_EQ(row_text(t, -2), "line 16");
    apply_scrollback(t, 50);
    for (int i = 20; i < 30; ++i) feed_terminal(t, "line " + std::to_string(i) + "\r\n");
    // Raising the limit brings nothing back: the 2 lines left and the 10 scrolled off since make
    // 12.
    EXPECT_EQ(t.history_size(), 12u);
}

TEST(Terminal, ALineReusedFromTheHistoryComesBackBlank) {
    // Lines are cleared only as far as they were written: whatever wrote
    // them (text, wide characters, erase with a colour, inserted
    // characters, a scroll region), nothing of it shows again.
    Terminal t(10, 3, 2);
    for (const char* writes :
         {"abcdefghij", "\xe4\xb8\xad\xe6\x96\x87 wide", "\x1b[41m\x1b[K\x1b[m", "ab\x1b[G\x1b[6@", "\x1b[44m",
          "\x1b[m\x1b[2;3r\x1b[3;1H\n\n\x1b[r\x1b[3;1Hxyz", "\x1b[?7l0123456789abc"})
        for (int i = 0; i < 6; ++i) feed_terminal(t, std::string(writes) + "\r\n");
    feed_terminal(t, "\x1b[m\x1b[H\x1b[2J");
    // After eight short lines the history and the first two rows hold a y each, and the bottom row
    // is empty.
    for (int i = 0; i < 8; ++i) feed_terminal(t, "y\r\n");
    for (int line = -2; line < 3; ++line) {
        SCOPED_TRACE(line);
        const auto& cells = t.line(line).cells;
        // Column 0 is skipped where the y stands. Comparing with a default Cell catches leftover
        // colours and flags as well as leftover text.
        for (std::size_t c = line < 2 ? 1 : 0; c < cells.size(); ++c) EXPECT_EQ(cells[c], Cell{}) << "column " << c;
    }
}

TEST(Terminal, ScrollsTheViewAndStaysOnItsTextWhileOutputArrives) {
    Terminal t(10, 3, 100);
    for (int i = 0; i < 10; ++i) feed_terminal(t, "l" + std::to_string(i) + "\r\n");
    // Lines l0 to l7 are in the history, so three rows up from the bottom puts l5 at the top of
    // the view.
    t.scroll_display(3);
    EXPECT_EQ(t.display_offset(), 3);
    EXPECT_EQ(testing::line_text(*t.visible_line(0).line), "l5");
    feed_terminal(t, "new\r\n");
    // The new line pushes l5 one further back, to row -4, so the view has to move back with it to
    // keep showing the same text.
    EXPECT_EQ(testing::line_text(*t.visible_line(0).line), "l5");
    t.scroll_display(1000);
    // Asking for more than there is stops at the oldest line.
    EXPECT_EQ(t.display_offset(), static_cast<int>(t.history_size()));
    scroll_to_bottom(t);
    EXPECT_EQ(t.display_offset(), 0);
}

TEST(Terminal, KeepsTheRowsUnderAScrollRegionAndSavesTheLinesAboveIt) {
    Terminal t(10, 4, 100);
    // A status line at the bottom that stays while the region above scrolls.
    feed_terminal(t, "\x1b[4;1Hstatus\x1b[1;3r\x1b[1;1Ha\r\nb\r\nc\r\nd");
    EXPECT_EQ(screen(t), (std::vector<std::string>{"b", "c", "d", "status"}));
    // The scroll region starts at the top row, so the line it pushes out goes to the history even
    // though the region does not cover the whole screen.
    EXPECT_EQ(row_text(t, -1), "a");
}

TEST(Terminal, EntersTheAlternateScreenWithModesSetTogether) {
    Terminal t(10, 3, 100);
    feed_terminal(t, "shell");
    // Showing the cursor and entering the alternate screen arrive in one sequence; reading just
    // the first mode would miss the switch.
    feed_terminal(t, "\x1b[?25;1049h");
    EXPECT_TRUE(t.modes().alt_screen);
    EXPECT_EQ(row_text(t, 0), "");
    feed_terminal(t, "full screen");
    feed_terminal(t, "\x1b[?1049l");
    EXPECT_FALSE(t.modes().alt_screen);
    EXPECT_EQ(row_text(t, 0), "shell");
    // Leaving brings back the cursor saved on entry, after the five letters of "shell", whatever
    // was drawn in between.
    EXPECT_EQ(t.cursor().position, (GridPoint{0, 5}));
}

TEST(Terminal, ReportsMouseModesSetTogether) {
    Terminal t(80, 24, 100);
    feed_terminal(t, "\x1b[?1006;1000h");
    EXPECT_EQ(t.modes().mouse, MouseMode::Click);
    EXPECT_TRUE(t.modes().sgr_mouse);
    feed_terminal(t, "\x1b[?1002h");
    EXPECT_EQ(t.modes().mouse, MouseMode::Drag);
    feed_terminal(t, "\x1b[?1002l");
    // Drag had replaced Click, so turning Drag off ends mouse reporting and does not fall back to
    // the earlier mode.
    EXPECT_EQ(t.modes().mouse, MouseMode::None);
}

TEST(Terminal, DrawsWideCharactersOverTwoCellsAndJoinsCombiningMarks) {
    Terminal t(10, 3, 100);
    feed_terminal(t,
                  "a\xe4\xb8\xad"
                  "b"
                  "e\xcc\x81");
    EXPECT_EQ(row_text(t, 0),
              "a\xe4\xb8\xad"
              "be\xcc\x81");
    EXPECT_TRUE(cell(t, 0, 1).has(CellFlags::wide));
    EXPECT_TRUE(cell(t, 0, 2).has(CellFlags::wide_spacer));
    EXPECT_EQ(cell(t, 0, 3).ch, U'b');
    EXPECT_EQ(t.line(0).marks_at(4), U"\u0301");
    // Five columns are used: one for a, two for the wide character, one for b and one for e. The
    // accent takes no column of its own and is kept as a mark on column 4.
    EXPECT_EQ(t.cursor().position, (GridPoint{0, 5}));
    // Overwriting one half of a wide character blanks the other half.
    feed_terminal(t, "\x1b[1;3Hx");
    EXPECT_FALSE(cell(t, 0, 1).has(CellFlags::wide));
    EXPECT_EQ(row_text(t, 0), "a xbe\xcc\x81");
    // A wide character that does not fit wraps whole.
    feed_terminal(t, "\x1b[2;10H\xf0\x9f\x98\x80");
    EXPECT_EQ(row_text(t, 2), "\xf0\x9f\x98\x80");
    EXPECT_TRUE(t.line(2).continuation);
}

TEST(Terminal, JoinsMarksToTheLastCharacterEvenAtTheRightMarginOrInALaterRead) {
    struct Case {
        std::string input;
        int column;  // of the character the marks join
        std::u32string marks;
        GridPoint cursor;
    };
    // After a character in the last column the cursor stays put and the wrap waits for the next
    // one, so the marked character cannot be found as the cell left of the cursor. The second case
    // shows the wait ending: X starts the next line and leaves the cursor at row 1, column 1.
    const Case cases[] = {
        {"\x1b[1;80He\xcc\x81", 79, U"\u0301", {0, 79}},
        {"\x1b[1;80H\xc3\xa9\xcc\x81X", 79, U"\u0301", {1, 1}},
        {"\x1b[1;79H\xf0\x9f\x98\x80\xef\xb8\x8f", 78, U"\uFE0F", {0, 78}},  // a wide one in the last two
        {"\x1b[1;80Hx\xe2\x80\x8d\xcc\x82", 79, U"\u200D\u0302", {0, 79}},
        {"\x1b[?7l\x1b[1;78Habcd\xcc\x81", 79, U"\u0301", {0, 79}},  // no autowrap: the last column is rewritten
        {"\x1b[1;10Hq\xcc\x81\xcc\x82", 9, U"\u0301\u0302", {0, 10}},
    };
    for (const auto& c : cases) {
        // Byte by byte, even the UTF-8 bytes of one mark come in separate reads, so the character
        // to join has to be remembered between feeds.
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.column << (bytewise ? " fed byte by byte" : " fed whole"));
            Terminal t(80, 24, 100);
            if (bytewise)
                for (char b : c.input) feed_terminal(t, std::string(1, b));
            else
                feed_terminal(t, c.input);
            EXPECT_EQ(t.line(0).marks_at(static_cast<std::size_t>(c.column)), c.marks);
            EXPECT_EQ(row_text(t, 1), c.cursor.line == 1 ? "X" : "");
            EXPECT_EQ(t.cursor().position, c.cursor);
        }
    }
    // Once the cursor has moved, a mark does not reach back.
    Terminal t(80, 24, 100);
    feed_terminal(t, "\x1b[1;80He\r\xcc\x81");
    EXPECT_TRUE(t.line(0).marks_at(79).empty());
}

TEST(Terminal, InsertingOrDeletingInsideAWideCharacterBlanksItWhole) {
    const struct {
        const char* input;
        const char* row;
    } cases[] = {
        {"\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\x1b[2@", "    \xe6\x96\x87"},
        {"\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\x1b[P", " \xe6\x96\x87"},
        {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\x1b[1;2H\x1b[2P", "  \xe5\xad\x97"},  // two split at once
        {"\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\x1b[4hx", " x \xe6\x96\x87"},                  // insert mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Terminal t(10, 2, 10);
        feed_terminal(t, c.input);
        EXPECT_EQ(row_text(t, 0), c.row);
        const auto& cells = t.line(0).cells;
        // The rule to keep: a cell is marked wide exactly when the cell to its right is a spacer.
        // A stray half on either side breaks it.
        for (std::size_t i = 0; i + 1 < cells.size(); ++i)
            EXPECT_EQ(cells[i].has(CellFlags::wide), cells[i + 1].has(CellFlags::wide_spacer)) << "column " << i;
    }
}

TEST(Terminal, ErasesWithTheBackgroundOnly) {
    Terminal t(10, 3, 100);
    // Erasing starts at column 3 with an underlined, inverse pen on red. The cells take the red
    // and neither of the attributes, so the erased space shows no underline and no swapped
    // colours.
    feed_terminal(t, "abcdef\x1b[1;3H\x1b[4;7;41m\x1b[K\x1b[0m");
    const Cell& erased = cell(t, 0, 5);
    EXPECT_EQ(erased.ch, 0u);
    EXPECT_EQ(erased.bg, Color::indexed(1));
    EXPECT_FALSE(erased.has(CellFlags::inverse));
    EXPECT_EQ(erased.underline(), Underline::None);
    // Lines scrolled in take the background too.
    feed_terminal(t, "\x1b[44m\x1b[3;1H\n\x1b[m");
    EXPECT_EQ(cell(t, 2, 0).bg, Color::indexed(4));
}

TEST(Terminal, TracksFaintTextWhichLibvtermDoesNotKnow) {
    Terminal t(20, 3, 100);
    // The digit 2 means faint only when it stands as an attribute. For e it comes first and
    // counts, while the last 2 is a palette index; for g and h the 2 is part of a colour. Bold on
    // c does not end faint, and 22 ends both, which leaves d plain.
    feed_terminal(t, "a\x1b[2mb\x1b[1mc\x1b[22md\x1b[2;38;5;2me\x1b[0mf\x1b[38;5;2mg\x1b[38:2:1:2:2mh");
    const char* expect_faint = "011010000";
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cell(t, 0, c).has(CellFlags::faint), expect_faint[c] == '1');
    }
    EXPECT_TRUE(cell(t, 0, 2).has(CellFlags::bold));
    EXPECT_FALSE(cell(t, 0, 3).has(CellFlags::bold));
    EXPECT_EQ(cell(t, 0, 7).fg, Color::rgb(1, 2, 2));
    // A faint pen survives a save and restore of the cursor.
    feed_terminal(t,
                  "\r\n\x1b[2m\x1b"
                  "7\x1b[0mx\x1b"
                  "8y");
    EXPECT_TRUE(cell(t, 1, 0).has(CellFlags::faint));
    EXPECT_EQ(cell(t, 1, 0).ch, U'y');
}

TEST(Terminal, ResetBringsTheScreenModesAndTitleBack) {
    Terminal t(20, 3, 100);
    feed_terminal(t, "\x1b]2;busy\x07\x1b[?1h\x1b[?2004h\x1b[?1000h\x1b[?1049h\x1b[2mtext");
    // Empties the queue of what the setup caused, so the later drain covers the reset alone.
    drain_terminal_events(t);
    // The text follows the reset in the same feed, so it must already land at the top left of the
    // normal screen with a plain pen.
    feed_terminal(t,
                  "\x1b"
                  "cafter");
    EXPECT_FALSE(t.modes().alt_screen);
    EXPECT_FALSE(t.modes().app_cursor);
    EXPECT_FALSE(t.modes().bracketed_paste);
    EXPECT_EQ(t.modes().mouse, MouseMode::None);
    EXPECT_FALSE(cell(t, 0, 0).has(CellFlags::faint));
    EXPECT_EQ(row_text(t, 0), "after");
    drain_terminal_events(t);
    EXPECT_FALSE(t.title().has_value());
}

TEST(Terminal, ReportsFocusWhenTheApplicationAsks) {
    Terminal t(20, 3, 100);
    t.set_focused(true);
    // Focus changes stay silent until mode 1004 is on; after that, losing and gaining focus send O
    // and I.
    EXPECT_TRUE(drain_terminal_events(t).empty());
    feed_terminal(t, "\x1b[?1004h");
    t.set_focused(false);
    t.set_focused(true);
    EXPECT_EQ(replies(drain_terminal_events(t)), "\x1b[O\x1b[I");
}

TEST(Terminal, FeedsQueuedOutputInBoundedSteps) {
    Terminal t(20, 3, 1000);
    std::string flood;
    for (int i = 0; i < 50000; ++i) flood += "yes\r\n";
    t.queue_output(flood);
    EXPECT_EQ(t.queued_bytes(), flood.size());
    // A zero budget still feeds one chunk, and leaves the rest for later frames.
    EXPECT_TRUE(t.feed_queued(std::chrono::steady_clock::duration::zero()));
    EXPECT_LT(t.queued_bytes(), flood.size());
    // The result is true while bytes are still waiting, so the loop ends with the queue empty.
    while (t.feed_queued(std::chrono::milliseconds(5))) {
    }
    EXPECT_EQ(t.queued_bytes(), 0u);
    // The last line break leaves the cursor on an empty bottom row, so the row above it holds the
    // final "yes".
    EXPECT_EQ(row_text(t, 1), "yes");
}

}  // namespace
}  // namespace skelvane::terminal
