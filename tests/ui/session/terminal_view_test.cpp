// The terminal view driven by real headless frames: its size, the keyboard
// and clipboard, the wheel, mouse reports and selections, and the paint.
#include "ui/session/terminal_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "terminal/screen_text.hpp"
#include "ui/session/cell_color.hpp"
#include "ui/style/im_color.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

const style::Theme& T = style::theme_or_default("");

// Theme colours are Rgba while the drawn colours are ImU32, so expected values are converted
// before they are compared.
ImU32 ink(Rgba c) { return straight_color(c); }

// A session's terminal view filling a window at the top left, without padding.
struct ViewRig {
    testing::HeadlessUi ui;
    Session session{1, config::HostProfile{}, ViewMode::Terminal, config::Settings{}};
    TermViewSettings settings{&T, 14.0f, false, false};
    ImVec2 size;
    TermViewOutput last;
    // last holds just the newest frame's result, and a key press or drag spans several frames, so
    // bytes, copies, resizes and zooms are gathered here as they come.
    std::string sent;  // every frame's bytes
    std::vector<std::string> copies;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
    std::vector<float> zooms;
    ImVec2 cell;

    // The first frames fit the grid to the window and measure cell, which at() needs. They also
    // use up the new session's request for the keyboard.
    explicit ViewRig(ImVec2 window = {600, 400}) : size(window) {
        frames(2);
    }

    std::function<void()> draw() {
        // The lambda keeps a pointer to the rig, so the rig must outlive each frame drawn with it
        // and stay in place.
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(size);
            // With no padding the view's origin is the screen's origin, which at() relies on for
            // its coordinates.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            // ImGui's default minimum of 32 by 32 would keep the 20 by 10 window of the size test
            // from being that small.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
            ImGui::Begin("term-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            last = draw_terminal(session, settings);
            cell = terminal_cell_size(settings.font_size);
            ImGui::End();
            ImGui::PopStyleVar(2);
            sent += last.bytes;
            if (last.copy) copies.push_back(*last.copy);
            if (last.resized) resizes.push_back(*last.resized);
            // A factor of 1 means that no zoom was asked for in this frame.
            if (last.zoom != 1.0f) zooms.push_back(last.zoom);
        };
    }
    void frames(int n) { ui.frames(n, draw()); }
    void feed(std::string_view bytes) {
        // The bytes go straight to the terminal, past the session's handling of shell output, and
        // the frame after them makes the result visible to the view.
        session.terminal.feed(bytes);
        frames(1);
    }
    // The centre of a cell of the view.
    ImVec2 at(int column, int line, float fraction = 0.25f) const {
        // A fraction of 0.25 falls in the cell's left half and 0.75 in its right half, which
        // decides whether a drag that ends there takes the cell in. Column 3 with 0.75 lies 3.75
        // cell widths after the padding.
        return ImVec2(kTerminalPadding + (static_cast<float>(column) + fraction) * cell.x,
                      kTerminalPadding + (static_cast<float>(line) + 0.5f) * cell.y);
    }
    void focus() {
        // The flag is a request that drawing the view takes and clears, so a frame has to follow.
        session.focus_terminal = true;
        frames(1);
    }
    // Another widget takes the keyboard.
    void unfocus() {
        ui.frame([this] {
            draw()();
            // The active item is cleared after the view was drawn, inside the same frame; the
            // frame that follows lets the view find out.
            ImGui::ClearActiveID();
        });
        frames(1);
    }
    void press(SDL_Scancode key, std::initializer_list<SDL_Scancode> held = {}) {
        // Modifiers go down before the key and come up after it, so the view sees them held for
        // the whole press.
        for (SDL_Scancode modifier : held) ui.key(modifier, true);
        ui.press(key, draw());
        for (SDL_Scancode modifier : held) ui.key(modifier, false);
    }
    // Reading also empties the buffer, so each expectation covers just the bytes since the one
    // before.
    std::string take() { return std::exchange(sent, {}); }
    void drag(ImVec2 from, ImVec2 to) {
        ui.mouse_move(from);
        ui.mouse_button(ImGuiMouseButton_Left, true);
        // The press gets a frame of its own, so the selection is anchored at the starting point
        // before the pointer moves.
        frames(1);
        ui.mouse_move(to);
        frames(2);
        ui.mouse_button(ImGuiMouseButton_Left, false);
        frames(1);
    }
};

TEST(TerminalView, TheGridFollowsTheViewsSize) {
    ViewRig rig;
    const auto& t = rig.session.terminal;
    // Only whole cells count. With a cell 8 points wide, for example, 588 / 8 = 73.5 gives 73
    // columns, and the half cell left over stays empty.
    EXPECT_EQ(t.columns(), static_cast<std::size_t>(std::floor((600 - 12) / rig.cell.x)));
    EXPECT_EQ(t.rows(), static_cast<std::size_t>(std::floor((400 - 12) / rig.cell.y)));
    ASSERT_EQ(rig.resizes.size(), 1u);  // once, then steady
    EXPECT_EQ(rig.resizes[0], std::make_pair(static_cast<std::uint32_t>(t.columns()), static_cast<std::uint32_t>(t.rows())));

    ViewRig narrow({20, 10});
    // The width leaves 8 points and the height would be negative, yet the grid is held at 2
    // columns and 1 row, so it never gets an empty size here.
    EXPECT_EQ(narrow.session.terminal.columns(), 2u);
    EXPECT_EQ(narrow.session.terminal.rows(), 1u);
}

TEST(TerminalView, KeysTextAndClipboardBecomeShellInput) {
    ViewRig rig;  // a new session's view takes the keyboard at once
    // The constructor's frames have already drawn the view, and that took the request.
    EXPECT_FALSE(rig.session.focus_terminal);
    rig.unfocus();
    rig.press(SDL_SCANCODE_A);  // without the keyboard: nothing
    rig.ui.text("a");
    rig.frames(1);
    EXPECT_EQ(rig.take(), "");

    rig.focus();
    // Printable characters arrive as text events, UTF-8 included, whereas Enter below arrives as a
    // key and becomes CR.
    rig.ui.text("ls é");
    rig.frames(1);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.take(), "ls é\r");
    // A word and Enter within one frame keep their order.
    rig.ui.text("pwd");
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.take(), "pwd\r");

    // A key with a modifier whose press also typed `text`, as a keyboard sends them.
    auto chord = [&](SDL_Scancode modifier, SDL_Scancode key, std::string_view text) {
        rig.ui.key(modifier, true);
        // The key and its text are queued for the same frame, as one physical key press delivers
        // them. That is the case where the view has to choose between the two.
        rig.ui.key(key, true);
        rig.ui.text(text);
        rig.frames(1);
        rig.ui.key(key, false);
        rig.ui.key(modifier, false);
        rig.frames(1);
        return rig.take();
    };
    // Alt+X: ESC x once; the text of the same key press is dropped.
    EXPECT_EQ(chord(SDL_SCANCODE_LALT, SDL_SCANCODE_X, "x"), "\x1bx");
    // AltGr is no Meta: its character comes as text.
    EXPECT_EQ(chord(SDL_SCANCODE_RALT, SDL_SCANCODE_Q, "@"), "@");

    rig.press(SDL_SCANCODE_UP);
    rig.press(SDL_SCANCODE_TAB);
    rig.press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(rig.take(), "\x1b[A\t\x1b");
    rig.feed("\x1b[?1h");  // application cursor keys
    rig.press(SDL_SCANCODE_UP);
    // The same key now gives ESC O A instead of ESC [ A, so the view has to look at the terminal's
    // mode for each press.
    EXPECT_EQ(rig.take(), "\x1bOA");

    // Ctrl+C: the selection when there is one, else 0x03; with Shift nothing.
    rig.press(SDL_SCANCODE_C, {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(rig.take(), "\x03");
    rig.press(SDL_SCANCODE_C, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(rig.take(), "");
    rig.feed("hello world");
    rig.session.terminal.start_selection(terminal::SelectionType::Simple, {0, 0}, terminal::Side::Left);
    // From the left side of column 0 to the right side of column 4 is five cells, "hello".
    rig.session.terminal.update_selection({0, 4}, terminal::Side::Right);
    rig.press(SDL_SCANCODE_C, {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(rig.take(), "");
    EXPECT_EQ(rig.copies, std::vector<std::string>{"hello"});
    // Copying also clears the selection, so the next Ctrl+C finds none and interrupts the program
    // as usual.
    EXPECT_FALSE(rig.session.terminal.selection());
    rig.press(SDL_SCANCODE_X, {SDL_SCANCODE_LCTRL});
    // A control key sends the letter's place in the alphabet: X is the 24th, 0x18.
    EXPECT_EQ(rig.take(), "\x18");

    // Paste: line ends become CR; bracketed when the application asked.
    ImGui::SetCurrentContext(rig.ui.context());
    ImGui::SetClipboardText("a\r\nb\nc");
    rig.press(SDL_SCANCODE_V, {SDL_SCANCODE_LCTRL});
    // CR LF turns into one CR, not two, and a lone LF into one as well.
    EXPECT_EQ(rig.take(), "a\rb\rc");
    rig.feed("\x1b[?2004h");
    ImGui::SetClipboardText("x\x1by");
    rig.press(SDL_SCANCODE_V, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    // The ESC inside the pasted text is dropped, so x ESC y arrives as xy. Left in, it could form
    // the closing marker ESC [ 201 ~ and end the paste early.
    EXPECT_EQ(rig.take(), "\x1b[200~xy\x1b[201~");

    // Zoom keys zoom and send nothing (Ctrl+Minus is no 0x1F).
    rig.press(SDL_SCANCODE_EQUALS, {SDL_SCANCODE_LCTRL});
    rig.press(SDL_SCANCODE_MINUS, {SDL_SCANCODE_LCTRL});
    rig.press(SDL_SCANCODE_0, {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(rig.take(), "");
    // The factors for in and out are reciprocal, so one of each leads back to the starting size.
    // Ctrl+0 gives 0 instead of a factor.
    EXPECT_EQ(rig.zooms, (std::vector<float>{1.1f, 1.0f / 1.1f, 0.0f}));
}

TEST(TerminalView, TypingScrollsBackToTheNewestOutput) {
    ViewRig rig;
    rig.focus();
    for (int i = 0; i < 100; ++i) rig.session.terminal.feed("line " + std::to_string(i) + "\r\n");
    // The wheel acts on what is under the pointer, so it has to be over the grid first.
    rig.ui.mouse_move(rig.at(3, 3));
    rig.ui.wheel(3);
    rig.frames(1);
    EXPECT_EQ(rig.session.terminal.display_offset(), 3);
    // On the normal screen with no mouse reporting, scrolling moves the view through the history
    // and sends the shell nothing.
    EXPECT_EQ(rig.take(), "");
    rig.ui.text("q");
    rig.frames(1);
    EXPECT_EQ(rig.session.terminal.display_offset(), 0);
    EXPECT_EQ(rig.take(), "q");
}

TEST(TerminalView, TheWheelScrollsSendsArrowsOrReportsAsTheApplicationAsked) {
    ViewRig rig;
    rig.ui.mouse_move(rig.at(4, 2));
    auto wheel = [&](float lines, bool shift = false) {
        if (shift) rig.ui.key(SDL_SCANCODE_LSHIFT, true);
        rig.ui.wheel(lines);
        rig.frames(1);
        if (shift) rig.ui.key(SDL_SCANCODE_LSHIFT, false);
        return rig.take();
    };
    // A pager on the alternate screen gets arrows, with Shift too.
    rig.feed("\x1b[?1049h");
    // The alternate screen has no history to scroll, so each wheel step becomes one press of an
    // arrow key.
    EXPECT_EQ(wheel(2), "\x1b[A\x1b[A");
    EXPECT_EQ(wheel(-1, true), "\x1b[B");
    // Fractions add up.
    EXPECT_EQ(wheel(0.5f), "");
    EXPECT_EQ(wheel(0.5f), "\x1b[A");

    // Mouse reporting: wheel reports at the pointer (SGR form).
    rig.feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_EQ(wheel(1), "\x1b[<64;5;3M");
    EXPECT_EQ(wheel(-1), "\x1b[<65;5;3M");
    // Reporting off again: back to arrows on the alternate screen.
    rig.feed("\x1b[?1000l");
    EXPECT_EQ(wheel(1), "\x1b[A");
}

TEST(TerminalView, MouseReportsGoToTheApplicationAndShiftStillSelects) {
    ViewRig rig;
    // Mode 1002 reports presses, releases and movement with a button held.
    rig.feed("\x1b[?1002h\x1b[?1006hsome text");
    rig.ui.mouse_move(rig.at(1, 0));
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.frames(1);
    rig.ui.mouse_move(rig.at(3, 1));
    rig.frames(1);
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.frames(1);
    EXPECT_EQ(rig.take(), "\x1b[<0;2;1M\x1b[<32;4;2M\x1b[<0;4;2m");
    EXPECT_FALSE(rig.session.terminal.selection());
    rig.ui.click(rig.at(2, 0), rig.draw(), ImGuiMouseButton_Right);
    // The right button has code 2. While the application takes reports, it gets this click too,
    // and no copying happens.
    EXPECT_EQ(rig.take(), "\x1b[<2;3;1M\x1b[<2;3;1m");

    rig.ui.key(SDL_SCANCODE_LSHIFT, true);
    // With Shift held the drag selects instead of reporting. It runs from the left part of column
    // 0 to the right part of column 3, which takes in the four letters of "some".
    rig.drag(rig.at(0, 0), rig.at(3, 0, 0.75f));
    rig.ui.key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(rig.take(), "");
    EXPECT_EQ(rig.session.terminal.selection_text(), "some");
}

TEST(TerminalView, SelectionsBySimpleDragDoubleAndTripleClick) {
    ViewRig rig;
    rig.settings.copy_on_select = true;
    rig.feed("alpha beta-gamma delta\r\nsecond line");

    // "beta" fills columns 6 to 9, and ending at 0.75 of column 9 takes its last letter in.
    rig.drag(rig.at(6, 0), rig.at(9, 0, 0.75f));
    EXPECT_EQ(rig.session.terminal.selection_text(), "beta");
    // The drag lasts several frames but yields one copy, not one for each change of the selection.
    EXPECT_EQ(rig.copies, std::vector<std::string>{"beta"});

    rig.ui.click(rig.at(2, 1), rig.draw());  // a single click clears it
    EXPECT_FALSE(rig.session.terminal.selection());

    // A second passes so that the next click starts a new count; otherwise it could join the click
    // before it as a double click.
    rig.ui.advance(1.0);
    rig.ui.click(rig.at(1, 1), rig.draw());
    rig.ui.click(rig.at(1, 1), rig.draw());
    EXPECT_EQ(rig.session.terminal.selection_text(), "second");
    // This follows the double click with no time between, so it counts as the third click and
    // widens the selection from the word to the line.
    rig.ui.click(rig.at(1, 1), rig.draw());
    EXPECT_EQ(rig.session.terminal.selection_text(), "second line");
    EXPECT_EQ(rig.copies.back(), "second line");

    // A secondary click copies the selection and clears it.
    rig.ui.advance(1.0);
    rig.ui.click(rig.at(1, 1), rig.draw(), ImGuiMouseButton_Right);
    EXPECT_EQ(rig.copies.back(), "second line");
    EXPECT_FALSE(rig.session.terminal.selection());
    EXPECT_EQ(rig.take(), "");
}

TEST(TerminalView, DraggingAboveTheGridScrollsIntoTheHistory) {
    ViewRig rig;
    // 60 rows are more than the view holds, so the older ones move into the history and there is
    // something to scroll to.
    for (int i = 0; i < 60; ++i) rig.session.terminal.feed("row " + std::to_string(i) + "\r\n");
    rig.frames(1);
    rig.ui.mouse_move(rig.at(2, 2));
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.frames(1);
    // A height of 2 points lies in the padding above the first row.
    rig.ui.mouse_move({40, 2});  // above the grid
    rig.frames(5);
    const int offset = rig.session.terminal.display_offset();
    // Five frames ran, but the bound leaves room for one frame that goes by before scrolling
    // begins.
    EXPECT_GE(offset, 4);
    rig.frames(1);
    // The pointer has not moved since, so the scrolling is driven by frames and not by mouse
    // events.
    EXPECT_EQ(rig.session.terminal.display_offset(), offset + 1);  // one line a frame
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.frames(1);
    EXPECT_NE(rig.session.terminal.selection_text().find("row"), std::string::npos);
}

TEST(TerminalView, CellsArePaintedInTheirColours) {
    ViewRig rig;
    // Bold red becomes bright red; a true colour stays; a background run is one rectangle.
    rig.feed("\x1b[1;31mB\x1b[0m \x1b[38;2;10;200;30mT\x1b[0m \x1b[44m   \x1b[0m \x1b[2mF\x1b[0m");
    auto drawn = [&](std::string_view text) { return rig.ui.find_text(text); };
    ASSERT_TRUE(drawn("B"));
    // Bold moves the basic colours 0 to 7 up by 8, so red, entry 1, is painted with entry 9.
    EXPECT_EQ(drawn("B")->colour, ink(rgb_hex(T.ansi[9])));
    ASSERT_TRUE(drawn("T"));
    EXPECT_EQ(drawn("T")->colour, ink(rgb(10, 200, 30)));
    const Rgba fg = rgb_hex(T.terminal_foreground), bg = rgb_hex(T.terminal_background);
    ASSERT_TRUE(drawn("F"));
    // Faint text is the foreground mixed with the background at 0.4, not a colour of its own in
    // the theme.
    EXPECT_EQ(drawn("F")->colour, ink(mix(fg, bg, 0.4f)));
    // The row holds B at column 0, T at 2, the blue spaces at 4 to 6 and F at 8. Columns 4 and 6
    // are the two ends of the run, and 7 is already plain background.
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(4, 0, 0.5f)), ink(rgb_hex(T.ansi[4])));
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(6, 0, 0.5f)), ink(rgb_hex(T.ansi[4])));
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(7, 0, 0.5f)), ink(bg));

    // The cursor: an outline without focus, a filled block with the glyph
    // in the background colour with it.
    rig.unfocus();
    // The cursor stands after "xy" at column 2, and ESC [ D moves it back to column 1, onto the y.
    rig.feed("\r\nxy\x1b[D");
    // An outline leaves the middle of the cell unpainted, so the background shows there, and x and
    // y are still drawn as one run.
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(1, 1, 0.5f)), ink(bg));
    EXPECT_EQ(drawn("xy")->colour, ink(fg));
    rig.focus();
    rig.frames(1);
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(1, 1, 0.5f)), ink(rgb_hex(T.cursor)));
    // Under the filled block the y needs another colour than the x, which splits the run, so it is
    // found as a text of its own.
    ASSERT_TRUE(drawn("y"));
    EXPECT_EQ(drawn("y")->colour, ink(bg));
    // Mode 25 off hides the cursor even while the view has the keyboard.
    rig.feed("\x1b[?25l");
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(1, 1, 0.5f)), ink(bg));
}

TEST(TerminalView, AWideCharacterTakesTwoCellsAndIsDrawnOnce) {
    ViewRig rig;
    rig.feed("\x1b[42m中\x1b[0mZ");
    // One run, "Z" right after the two cells of the wide character.
    auto run = rig.ui.find_text("中Z");
    ASSERT_TRUE(run);
    EXPECT_NEAR(run->min.x, kTerminalPadding, 1.0f);
    // Two cells for the wide character and one for Z make the run three cells wide.
    EXPECT_NEAR(run->max.x, kTerminalPadding + 3 * rig.cell.x, 1.5f);
    // Its background covers both cells.
    EXPECT_EQ(rig.ui.fill_colour_at(rig.at(1, 0, 0.5f)), ink(rgb_hex(T.ansi[2])));
    int drawn = 0;
    // Each comparison adds 0 or 1, so this counts the drawn texts that contain the character. A
    // second one would mean that its other cell was drawn as well.
    for (const auto& text : rig.ui.texts()) drawn += text.text.find("中") != std::string::npos;
    EXPECT_EQ(drawn, 1);
}

TEST(CellColor, FollowsTheTableThenTheTheme) {
    // A new table has no entries set, so the colours come from the theme until the test fills some
    // in.
    terminal::ColorTable table;
    using terminal::Color;
    EXPECT_EQ(cell_color(Color::indexed(1), CellRole::Foreground, table, T, true), rgb_hex(T.ansi[9]));
    // Bold brightens the foreground only: the same index with the same flag stays at entry 1 as a
    // background.
    EXPECT_EQ(cell_color(Color::indexed(1), CellRole::Background, table, T, true), rgb_hex(T.ansi[1]));
    EXPECT_EQ(cell_color(Color::indexed(9), CellRole::Foreground, table, T, false), rgb_hex(T.ansi[9]));
    // Indices 16 to 231 form a 6 by 6 by 6 cube, here with steps 5, 1 and 2. Step 0 is 0 and step
    // n is 55 + 40n, which gives 255, 95 and 135.
    EXPECT_EQ(cell_color(Color::indexed(16 + 36 * 5 + 6 * 1 + 2), CellRole::Foreground, table, T, false),
              rgb(255, 95, 135));
    // Indices 232 to 255 are greys of 8 + 10n: n = 0 gives 8, and n = 23 gives 238.
    EXPECT_EQ(cell_color(Color::indexed(232), CellRole::Foreground, table, T, false), rgb(8, 8, 8));
    EXPECT_EQ(cell_color(Color::indexed(255), CellRole::Foreground, table, T, false), rgb(238, 238, 238));
    EXPECT_EQ(cell_color(Color::rgb(1, 2, 3), CellRole::Foreground, table, T, true), rgb(1, 2, 3));
    EXPECT_EQ(cell_color(Color(), CellRole::Foreground, table, T, false), rgb_hex(T.terminal_foreground));
    EXPECT_EQ(cell_color(Color(), CellRole::Background, table, T, false), rgb_hex(T.terminal_background));
    table.indexed[9] = terminal::Rgb{1, 1, 1};
    table.indexed[100] = terminal::Rgb{2, 2, 2};
    table.background = terminal::Rgb{3, 3, 3};
    // The shift for bold comes before the lookup, so index 1 finds the table's entry for 9, and
    // that entry wins over the theme.
    EXPECT_EQ(cell_color(Color::indexed(1), CellRole::Foreground, table, T, true), rgb(1, 1, 1));
    EXPECT_EQ(cell_color(Color::indexed(100), CellRole::Foreground, table, T, false), rgb(2, 2, 2));
    EXPECT_EQ(cell_color(Color(), CellRole::Background, table, T, false), rgb(3, 3, 3));
}

}  // namespace
}  // namespace skelvane::ui
