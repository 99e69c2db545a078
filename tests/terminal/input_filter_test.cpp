// The input filter in front of libvterm, through a whole terminal: libvterm's
// faults that server output could reach, the modes it does not report, and
// sequences split between reads. The sanitizer build runs these too: every
// input here crashed or corrupted memory when fed to libvterm unfiltered.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/screen_text.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::terminal {
namespace {

using testing::cell;
using testing::replies;
using testing::row_text;
using testing::snapshot;
using testing::Snapshot;

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(InputFilter, DropsControlSequencesWithMoreThanThirtyParameters) {
    for (int params : {31, 40, 200}) {
        SCOPED_TRACE(params);
        const std::string sgr = "\x1b[" + repeat("1;", params - 1) + "1m";
        const std::string sub = "\x1b[" + repeat("4:", params - 1) + "4m";
        Terminal t(20, 3, 10);
        feed_terminal(t, sgr + "a" + sub + "b");
        for (char c : sgr) feed_terminal(t, std::string(1, c));  // split at every byte
        feed_terminal(t, "c");
        EXPECT_EQ(row_text(t, 0), "abc");
        EXPECT_FALSE(cell(t, 0, 0).has(CellFlags::bold));
        EXPECT_FALSE(cell(t, 0, 2).has(CellFlags::bold));
    }
    // Sixteen parameters reach libvterm; a colour left without its colour
    // space at the end of an SGR does not (libvterm reads past the last
    // parameter for it, and past its array with sixteen).
    Terminal t(20, 3, 10);
    feed_terminal(t, "\x1b[" + repeat("0;", 14) + "1;4mx\x1b[m\x1b[" + repeat("3;", 15) + "38my\x1b[m\x1b[48mz");
    EXPECT_TRUE(cell(t, 0, 0).has(CellFlags::bold));
    EXPECT_EQ(cell(t, 0, 0).underline(), Underline::Single);
    EXPECT_TRUE(cell(t, 0, 1).has(CellFlags::italic));
    EXPECT_TRUE(cell(t, 0, 1).fg.is_default());
    EXPECT_TRUE(cell(t, 0, 2).bg.is_default());
}

TEST(InputFilter, HandsOnSeventeenToThirtyParametersAsXtermAppliesThem) {
    // SGR goes on in parts, each attribute whole; anything else keeps its
    // first sixteen.
    Terminal t(10, 6, 10);
    feed_terminal(t, "\x1b[" + repeat("1;", 16) + "31mX\x1b[m\x1b[" + repeat("2;", 16) + "2HY");
    EXPECT_EQ(row_text(t, 0), "X");
    EXPECT_TRUE(cell(t, 0, 0).has(CellFlags::bold));
    EXPECT_EQ(cell(t, 0, 0).fg, Color::indexed(1));
    EXPECT_EQ(cell(t, 1, 1).ch, U'Y');
    EXPECT_FALSE(cell(t, 1, 1).has(CellFlags::bold));

    struct Case {
        std::string sgr;
        Color fg, bg;
        Underline underline;
    };
    const Case cases[] = {
        // Colour groups across the sixteenth parameter.
        {repeat("1;", 14) + "38;2;10;20;30;48;5;200;4;3;7", Color::rgb(10, 20, 30), Color::indexed(200),
         Underline::Single},
        {repeat("1;", 12) + "7;48;5;17;38;2;1;2;3;3;4", Color::rgb(1, 2, 3), Color::indexed(17), Underline::Single},
        // Sub-parameters across it.
        {repeat("1;", 15) + "4:3;38:2:1:2:3;7;3", Color::rgb(1, 2, 3), Color{}, Underline::Curly},
        // Thirty, and a colour cut short by the end.
        {repeat("1;", 20) + "3;7;4;38;5;9;48;2;5", Color::indexed(9), Color{}, Underline::Single},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr);
        Terminal u(10, 2, 10);
        feed_terminal(u, "\x1b[" + c.sgr + "mX");
        const Cell& x = cell(u, 0, 0);
        EXPECT_TRUE(x.has(CellFlags::bold));
        EXPECT_TRUE(x.has(CellFlags::italic));
        EXPECT_TRUE(x.has(CellFlags::inverse));
        EXPECT_EQ(x.fg, c.fg);
        EXPECT_EQ(x.bg, c.bg);
        EXPECT_EQ(x.underline(), c.underline);
    }

    // A list of DEC modes: every one applies.
    Terminal m(80, 24, 10);
    feed_terminal(m, "\x1b[?" + repeat("12;", 17) + "1;2004;1006;1049;1000h");
    EXPECT_TRUE(m.modes().app_cursor);
    EXPECT_TRUE(m.modes().bracketed_paste);
    EXPECT_TRUE(m.modes().sgr_mouse);
    EXPECT_TRUE(m.modes().alt_screen);
    EXPECT_EQ(m.modes().mouse, MouseMode::Click);
}

TEST(InputFilter, LeavesOutTheUnderlineColourWhichLibvtermTakesForAttributes) {
    Terminal t(20, 2, 10);
    feed_terminal(t, "\x1b[1;58;5;0mA\x1b[58;2;2;2;2;3mB\x1b[58:2::1:2:3mC\x1b[58;5;0m\x1b[59mD");
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(cell(t, 0, column).has(CellFlags::bold));
        EXPECT_FALSE(cell(t, 0, column).has(CellFlags::faint));
        EXPECT_FALSE(cell(t, 0, column).has(CellFlags::blink));
    }
    EXPECT_TRUE(cell(t, 0, 1).has(CellFlags::italic));  // what follows the colour applies
}

TEST(InputFilter, LowersParametersTooLargeForLibvterm) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "\x1b[5G\x1b[2147483646C\x1b[99999999999999999999999Cx");
    EXPECT_EQ(t.cursor().position, (GridPoint{0, 19}));
    EXPECT_EQ(cell(t, 0, 19).ch, U'x');
    feed_terminal(t, "\x1b[1;99999999999999999999999999Hy");
    EXPECT_EQ(cell(t, 0, 19).ch, U'y');
    // An OSC number too large for its int is lowered too; text goes on.
    feed_terminal(t, "\x1b]99999999999999999999;junk\x07\r\nafter");
    EXPECT_EQ(row_text(t, 1), "after");
    EXPECT_TRUE(drain_terminal_events(t).empty());
}

TEST(InputFilter, ReplacesUtf8CutShortBeforeLibvtermsDecoderSeesIt) {
    // libvterm decodes up to 1024 code points a call; a cut sequence right
    // there followed by ASCII made it write past its buffer.
    Terminal t(1100, 2, 10);
    feed_terminal(t, std::string(1023, 'a') + "\xC3" + "A");
    EXPECT_EQ(cell(t, 0, 1023).ch, U'\uFFFD');
    EXPECT_EQ(cell(t, 0, 1024).ch, U'A');

    Terminal u(20, 2, 10);
    feed_terminal(u, "\xC3");
    feed_terminal(u, "\xA9");  // completed by the next read
    feed_terminal(u, "\xE4\xB8");
    feed_terminal(u, "X\xF0\x9F\x98");
    feed_terminal(u, "\x1b[1m\xF8!");
    EXPECT_EQ(row_text(u, 0), "\xC3\xA9\xEF\xBF\xBDX\xEF\xBF\xBD\xEF\xBF\xBD!");
}

TEST(InputFilter, DropsC1ControlsWrittenAsUtf8) {
    // libvterm gives them width -1: the cursor walked to column -1.
    Terminal t(20, 2, 10);
    feed_terminal(t,
                  "\r\xC2\x85X\xC2\x9B"
                  "1mY");
    EXPECT_EQ(row_text(t, 0), "X1mY");
    EXPECT_EQ(t.cursor().position, (GridPoint{0, 4}));
}

TEST(InputFilter, KeepsOnlyAFewCombiningMarksOnOneCharacter) {
    // Unfiltered, libvterm keeps every mark and hands all of them back on
    // each read: time and memory grew without bound.
    Terminal t(20, 2, 10);
    feed_terminal(t, "a");
    const std::string marks = repeat("\xCC\x81", 4096);
    for (int i = 0; i < 256; ++i) feed_terminal(t, marks);  // 2 MiB
    feed_terminal(t, "b");
    EXPECT_EQ(t.line(0).marks_at(0).size(), 8u);
    EXPECT_EQ(cell(t, 0, 1).ch, U'b');
}

TEST(InputFilter, RepeatsOnlyACharacterWithWidth) {
    // libvterm never returned from these: nothing drawn yet, and a lone
    // combining mark (no width) as the last glyph.
    Terminal t(20, 3, 10);
    feed_terminal(t, "\x1b[5b");
    feed_terminal(t, "x\xcc\x81\r\xcc\x81\x1b[3b");
    feed_terminal(t, "\r\nab\x1b[3bc\x1b[99999999b");
    EXPECT_EQ(row_text(t, 1), "abbbb" + std::string(15, 'c'));
}

TEST(InputFilter, RestoresXtermsDefaultsWhenNoCursorWasSaved) {
    for (std::string restore : {"\x1b"
                                "8",
                                "\x1b[u", "\x1b[?1049l", "\x1b[?1048l"}) {
        SCOPED_TRACE(restore);
        Terminal t(20, 3, 10);
        feed_terminal(t, "\x1b[31;44;2m\x1b[?25l\x1b[2;5Htext" + restore + "X");
        EXPECT_EQ(cell(t, 0, 0).ch, U'X');
        EXPECT_TRUE(cell(t, 0, 0).fg.is_default());
        EXPECT_TRUE(cell(t, 0, 0).bg.is_default());
        EXPECT_FALSE(cell(t, 0, 0).has(CellFlags::faint));
        EXPECT_TRUE(t.cursor().visible);
    }
    // With a save, the restore is libvterm's (SCOSC and SCORC included).
    Terminal t(20, 3, 10);
    feed_terminal(t, "\x1b[2;3H\x1b[s\x1b[3;1Hzz\x1b[uA");
    EXPECT_EQ(cell(t, 1, 2).ch, U'A');
}

TEST(InputFilter, ClampsACursorRestoredAfterTheScreenShrank) {
    Terminal t(80, 50, 10);
    feed_terminal(t,
                  "\x1b[45;70H\x1b"
                  "7");
    resize_terminal(t, 40, 24);
    feed_terminal(t,
                  "\x1b"
                  "8" +
                      std::string(100, 'x'));
    EXPECT_LT(t.cursor().position.line, 24);
    EXPECT_LT(t.cursor().position.column, 40);
    EXPECT_EQ(row_text(t, 22), std::string(40, 'x'));
    EXPECT_EQ(row_text(t, 23), std::string(19, 'x'));
}

TEST(InputFilter, TracksTheModesLibvtermKeepsToItself) {
    Terminal t(80, 24, 10);
    const auto& m = t.modes();
    EXPECT_TRUE(m.alternate_scroll);
    feed_terminal(t, "\x1b[?1h\x1b=\x1b[20h\x1b[?2004h\x1b[?1006h\x1b[?1007l");
    EXPECT_TRUE(m.app_cursor);
    EXPECT_TRUE(m.app_keypad);
    EXPECT_TRUE(m.line_feed_new_line);
    EXPECT_TRUE(m.bracketed_paste);
    EXPECT_TRUE(m.sgr_mouse);
    EXPECT_FALSE(m.alternate_scroll);
    // Split at every byte, as reads may cut them.
    for (char c : std::string("\x1b[?1l\x1b>\x1b[20l\x1b[?2004;1006l\x1b[?1007h")) feed_terminal(t, std::string(1, c));
    EXPECT_EQ(m, TerminalModes{});
    feed_terminal(t, "\x1b[?66h");
    EXPECT_TRUE(m.app_keypad);
    // A soft reset clears them as libvterm does.
    feed_terminal(t, "\x1b[?1h\x1b[?2004h\x1b[!p");
    EXPECT_FALSE(m.app_cursor);
    EXPECT_FALSE(m.bracketed_paste);
    // In new-line mode a line feed returns the carriage too (libvterm's own).
    feed_terminal(t, "\x1b[20h\x1b[2Jab\ncd");
    EXPECT_EQ(row_text(t, 1), "cd");
}

TEST(InputFilter, AnswersModeQueriesLibvtermDoesNotKnow) {
    Terminal t(80, 24, 10);
    feed_terminal(t, "\x1b[?2026$p\x1b[?1007$p\x1b[?66$p\x1b[?1$p");
    EXPECT_EQ(replies(drain_terminal_events(t)), "\x1b[?2026;2$y\x1b[?1007;1$y\x1b[?66;2$y\x1b[?1;2$y");
}

TEST(InputFilter, HoldsTheFrameDuringASynchronizedUpdate) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "before");
    feed_terminal(t, "\x1b[?2026h\x1b[H\x1b[2Jafter");
    ASSERT_TRUE(t.holding_frame());
    EXPECT_EQ(testing::line_text(*t.visible_line(0).line), "before");
    EXPECT_EQ(row_text(t, 0), "after");  // the live grid moved on
    feed_terminal(t, "\x1b[?2026$p");
    EXPECT_EQ(replies(drain_terminal_events(t)), "\x1b[?2026;1$y");
    feed_terminal(t, "\x1b[?2026l");
    EXPECT_FALSE(t.holding_frame());
    EXPECT_EQ(testing::line_text(*t.visible_line(0).line), "after");

    // An update that never ends is let go after a bounded time.
    feed_terminal(t, "\x1b[?2026hmore");
    auto deadline = t.hold_deadline();
    ASSERT_TRUE(deadline.has_value());
    t.release_overdue_frame(*deadline - std::chrono::milliseconds(1));
    EXPECT_TRUE(t.holding_frame());
    t.release_overdue_frame(*deadline);
    EXPECT_FALSE(t.holding_frame());
}

TEST(InputFilter, AnEscapeInsideAStringAbandonsIt) {
    Terminal t(20, 3, 10);
    feed_terminal(t, "\x1b]2;half a title\x1b[31mX");
    EXPECT_TRUE(drain_terminal_events(t).empty());
    EXPECT_EQ(cell(t, 0, 0).fg, Color::indexed(1));
    // ST split between reads still ends the string.
    feed_terminal(t, "\x1b]2;whole\x1b");
    feed_terminal(t, "\\Y");
    EXPECT_EQ(t.drain_events().size(), 1u);
    EXPECT_EQ(row_text(t, 0), "XY");
    // Strings libvterm answers pass through whole.
    feed_terminal(t, "\x1bP$q\"q\x1b\\");
    EXPECT_EQ(replies(drain_terminal_events(t)), "\x1bP1$r2\"q\x1b\\");
}

TEST(InputFilter, GivesTheSameResultWhereverTheReadsAreCut) {
    const std::string corpus =
        "plain text \x1b[1;31mred\x1b[0m \x1b[38;5;196;48;2;10;20;30mcolour\x1b[m\r\n"
        "\x1b]0;a title\x07\x1b]2;another\x1b\\\x1b[2mfaint\x1b[22m \x1b(0lqk\x1b(B\r\n"
        "\xe4\xb8\xad\xe6\x96\x87 e\xcc\x81\xcc\x82 \xf0\x9f\x98\x80 \xC3 trunc \xC2\x85"
        "c1\r\n"
        "\x1b[?1h\x1b[?2004;1006;1000h\x1b=\x1b[20h\x1b[20l\x1b[?1007l\x1b[6n\x1b[c\x1b[14t\x1b[18t"
        "\x1b"
        "7\x1b[5;5Hsaved\x1b"
        "8back\x1b[s\x1b[u\x1b[4h ins \x1b[4l"
        "\x1b[" +
        repeat("2;", 20) +
        "1mdropped\x1b[99999999999Cclamped\r\n"
        "\x1b[?1049halt\x1b[?1049l\x1b[?2026hsync\x1b[?2026l\x1b[?2026$p"
        "\x1bP$qm\x1b\\\x1b]52;c;Y2xpcA==\x07\x1b]4;3;#123456\x07\x07"
        "\x1b[22;0t\x1b]2;pushed\x07\x1b[23;0t\x1b]2;cut\x1b[32mgreen\r\n"
        "tab\tstop\x1b[3g\x1bH\x1b[1;3r\x1b[3;1H\n\n\x1bM\x1b[r\x1b[10;10H\x1b[1J\x1b[K";
    Terminal whole(30, 8, 20);
    feed_terminal(whole, corpus);
    const Snapshot expected = snapshot(whole);
    for (std::size_t cut : {1u, 2u, 3u, 5u, 7u, 13u}) {
        SCOPED_TRACE(cut);
        Terminal pieces(30, 8, 20);
        for (std::size_t i = 0; i < corpus.size(); i += cut) feed_terminal(pieces, corpus.substr(i, cut));
        EXPECT_TRUE(snapshot(pieces) == expected);
    }
}

}  // namespace
}  // namespace skelvane::terminal

namespace skelvane::terminal {
namespace {

// Bytes weighted towards what starts and continues sequences, in reads of
// random length, with resizes, scrolling, selections and searches between.
TEST(InputFilter, SurvivesArbitraryServerOutput) {
    std::mt19937 rng(20261218);
    static constexpr std::string_view pieces[] = {"\x1b",
                                                  "[",
                                                  "]",
                                                  "P",
                                                  "?",
                                                  ";",
                                                  ":",
                                                  "1",
                                                  "0",
                                                  "9",
                                                  "m",
                                                  "h",
                                                  "l",
                                                  "H",
                                                  "J",
                                                  "K",
                                                  "r",
                                                  "t",
                                                  "c",
                                                  "\x07",
                                                  "\x1b\\",
                                                  "\x18",
                                                  "\r\n",
                                                  "\xC3",
                                                  "\xA9",
                                                  "\xE4\xB8\xAD",
                                                  "\xCC\x81",
                                                  "\xC2\x9B",
                                                  "\xF0\x9F",
                                                  "\x00",
                                                  "\x7F",
                                                  "2026",
                                                  "1049",
                                                  "52;c;",
                                                  "4;1;rgb:1/2/3",
                                                  "\x1b"
                                                  "7",
                                                  "\x1b"
                                                  "8",
                                                  "\x1b[?1049l",
                                                  "\x1b[22t",
                                                  "\x1b[23t",
                                                  "\x1b[14t",
                                                  "\x1b[6n",
                                                  "\x1b[2;3r",
                                                  "\x1b[?69h",
                                                  "\x1b[3;5s",
                                                  "\x1b[4h",
                                                  "\x1b(0",
                                                  "\x1b#8",
                                                  "\x1b[5b",
                                                  "text",
                                                  "\t",
                                                  "\b",
                                                  "\x1b[1;1H",
                                                  "\x1b[S",
                                                  "\x1b[T",
                                                  "\x1b[2@",
                                                  "\x1b[3P",
                                                  "\x1b[L",
                                                  "\x1b[M",
                                                  "\x1bM"};
    Terminal t(40, 12, 50);
    std::string chunk;
    for (int step = 0; step < 4000; ++step) {
        chunk.clear();
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            if (rng() % 4 == 0)
                chunk += static_cast<char>(rng() % 256);
            else
                chunk += pieces[rng() % std::size(pieces)];
        }
        feed_terminal(t, chunk);
        switch (rng() % 50) {
            case 0: resize_terminal(t, 2 + rng() % 60, 1 + rng() % 20); break;
            case 1: t.scroll_display(static_cast<int>(rng() % 20) - 10); break;
            case 2:
                t.start_selection(static_cast<SelectionType>(rng() % 3), {-static_cast<int>(rng() % 5), 0}, Side::Left);
                t.update_selection({static_cast<int>(t.rows()) - 1, static_cast<int>(t.columns()) - 1}, Side::Right);
                (void)t.selection_text();
                break;
            case 3: (void)search_terminal(t, "t", rng() % 2 == 0); break;
            case 4: (void)drain_terminal_events(t); break;
            default: break;
        }
        // Never half of a wide character without the other.
        for (int l = -static_cast<int>(t.history_size()); l < static_cast<int>(t.rows()); ++l) {
            const auto& cells = t.line(l).cells;
            for (std::size_t c = 0; c < cells.size(); ++c)
                ASSERT_EQ(cells[c].has(CellFlags::wide), c + 1 < cells.size() && cells[c + 1].has(CellFlags::wide_spacer))
                    << "line " << l << " column " << c << " at step " << step;
        }
        const auto cursor = t.cursor().position;
        ASSERT_TRUE(cursor.line >= 0 && cursor.line < static_cast<int>(t.rows()));
        ASSERT_TRUE(cursor.column >= 0 && cursor.column < static_cast<int>(t.columns()));
    }
}

}  // namespace
}  // namespace skelvane::terminal
