// Our grid against libvterm's own screen layer fed the same bytes: the
// characters, their widths and attributes must agree cell by cell. This
// holds the printable-text fast path and the scroll code to libvterm's
// meaning. Where we differ on purpose is left out: erased cells keep only
// the background (only text cells are compared), half of a wide character
// that is overwritten takes the other half along, and CSI s without
// margins saves the cursor as in xterm.
#include <vterm.h>

#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal.hpp"

namespace skelvane::terminal {
namespace {

struct Screen {
    VTerm* vt;
    VTermScreen* screen;
    Screen(int rows, int columns) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Screen() { vterm_free(vt); }
};

Color color_of(VTermColor c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return Color{};
    if (VTERM_COLOR_IS_INDEXED(&c)) return Color::indexed(c.indexed.idx);
    return Color::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void expect_same_screen(const std::string& input, int columns = 12, int rows = 5) {
    Terminal ours(static_cast<std::size_t>(columns), static_cast<std::size_t>(rows), 100);
    Screen theirs(rows, columns);
    feed_terminal(ours, input);
    vterm_input_write(theirs.vt, input.data(), input.size());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            VTermScreenCell expected;
            vterm_screen_get_cell(theirs.screen, VTermPos{row, column}, &expected);
            const Cell& cell = ours.line(row).cells[static_cast<std::size_t>(column)];
            if (expected.chars[0] == static_cast<std::uint32_t>(-1)) {  // right half of a wide character
                EXPECT_TRUE(cell.has(CellFlags::wide_spacer));
                continue;
            }
            EXPECT_EQ(cell.ch, expected.chars[0]);
            if (expected.chars[0] == 0) continue;
            EXPECT_EQ(cell.has(CellFlags::wide), expected.width == 2);
            EXPECT_EQ(ours.line(row).marks_at(static_cast<std::size_t>(column)).size(),
                      std::char_traits<char32_t>::length(reinterpret_cast<const char32_t*>(expected.chars + 1)));
            EXPECT_EQ(cell.has(CellFlags::bold), expected.attrs.bold == 1);
            EXPECT_EQ(cell.has(CellFlags::italic), expected.attrs.italic == 1);
            EXPECT_EQ(cell.has(CellFlags::inverse), expected.attrs.reverse == 1);
            EXPECT_EQ(static_cast<unsigned>(cell.underline()), expected.attrs.underline);
            EXPECT_EQ(cell.fg, color_of(expected.fg));
            EXPECT_EQ(cell.bg, color_of(expected.bg));
        }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(theirs.vt), &cursor);
    EXPECT_EQ(ours.cursor().position, (GridPoint{cursor.row, cursor.col}));
}

TEST(ScreenAgreement, PlainTextWrapsAndScrollsAsLibvtermDraws) {
    expect_same_screen("hello world, this line is long enough to wrap twice\r\nand more\nstep\r\x1b[1mbold");
    expect_same_screen(std::string(12, 'a') + "\r\n" + std::string(13, 'b') + std::string(30, 'c'));
}

TEST(ScreenAgreement, TextOverWideCharactersAndMarks) {
    expect_same_screen("\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97 wide \xe4\xb8\xad");
    expect_same_screen("abcde\xcc\x81\x1b[1;4Hq\xcc\x82\xcc\x83w");
    expect_same_screen("0123456789a\xe4\xb8\xad");  // a wide character that does not fit wraps
}

TEST(ScreenAgreement, ModesThatChangeHowTextIsDrawn) {
    expect_same_screen("abcdefgh\x1b[1;3H\x1b[4hXY\x1b[4lZ");                  // insert mode
    expect_same_screen("\x1b[?7l" + std::string(20, 'n') + "END");             // no autowrap
    expect_same_screen("\x1b(0lqqk\x1b(B ok \x0eqx\x0f plain");                // DEC graphics, shift out/in
    expect_same_screen("a\x1bNqrs\x1b*0\x1bOqrs");                             // single shifts
    expect_same_screen("xy\x1b[5b|\x1b[2;1Hfill\x1b[3b");                      // repeat
    expect_same_screen("\x1b#6double\r\n\x1b#3tall\r\n\x1b#4tall\r\nnormal");  // double-width lines
    expect_same_screen("\x1b[1\"qkeep\x1b[0\"q gone\x1b[1;1H\x1b[?K");         // protected cells
}

TEST(ScreenAgreement, ScrollRegionsMarginsAndEdits) {
    expect_same_screen("1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\nnew\x1bM\x1bM\x1bMup\x1b[r");
    expect_same_screen("abcdefghij\x1b[1;3H\x1b[2P\x1b[3@\x1b[2X!\r\nklmno\x1b[2;2H\x1b[L\x1b[M");
    expect_same_screen("\x1b[?69h\x1b[3;8sabcdefghijkl\x1b[1;4H\x1b[2@\x1b[3;1H\x1b[?69lmn");
    expect_same_screen("\x1b[41mcolour\x1b[2;1H\x1b[44m\x1b[2J\x1b[1;1Htext\x1b[3S\x1b[2T");
}

}  // namespace
}  // namespace skelvane::terminal
