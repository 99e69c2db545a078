/*
 * Drives the code editor with simulated keys, text and mouse in headless frames, then checks its
 * buffer, its caret, the clipboard and what was drawn. EditorRig keeps the editor, its options and
 * the response of the last frame. Input handed to the headless interface takes effect when a frame
 * is drawn, so the helpers pair each input with a draw. Typing reaches the editor only after a
 * click has given it the keyboard, which is why most editing tests start with focus(). Drawn text
 * is found again as runs with a position, size and colour.
 */
#include "ui/editor/code_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "syntax/line_colouring.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette P = palette_from_theme(style::theme_or_default(""));

// An editor filling a 600 × 400 window at the top left of a headless frame.
struct EditorRig {
    testing::HeadlessUi ui;
    CodeEditor editor;
    CodeEditorOptions options;
    // What the editor returned in the most recent frame; its rectangle also tells the helpers
    // where to click.
    Response last;

    explicit EditorRig(std::string text, std::string language = {}, float font_size = 14.0f)
        : editor(std::move(text), std::move(language)), options{.font_size = font_size} {
        // Draws before the test acts, so that `last` has a rectangle to click and the drawn text
        // can be searched.
        ui.frames(2, draw());
    }

    std::function<void()> draw() {
        // The function points back to this rig, so the rig must stay where it is while the
        // function is in use. Text and options are read afresh in each frame.
        return [this] { in_window([this] { last = code_editor("##code", editor, options); }, {600, 400}); };
    }
    // Clicks into the text and puts the caret at `offset`.
    void focus(std::size_t offset = 0) {
        // The click serves only to take the keyboard. Where it puts the caret does not matter, as
        // the next line moves it and leaves nothing selected.
        ui.click(last.rect.GetCenter(), draw());
        editor.buffer.move_caret_to(offset, false);
    }
    void type(std::string_view text) {
        ui.text(text);
        ui.frame(draw());
    }
    void press(SDL_Scancode key, std::initializer_list<SDL_Scancode> held = {}) {
        // The modifiers go down before the key and up only after its frames are drawn; released
        // earlier, a shortcut would arrive as a plain key.
        for (SDL_Scancode modifier : held) ui.key(modifier, true);
        ui.press(key, draw());
        for (SDL_Scancode modifier : held) ui.key(modifier, false);
    }
    void ctrl(SDL_Scancode key) { press(key, {SDL_SCANCODE_LCTRL}); }
    const std::string& text() const { return editor.buffer.text(); }
    // The toolkit's clipboard, in a frame that keeps drawing the editor.
    std::string clipboard() {
        std::string text;
        ui.frame([&] {
            draw()();
            text = ImGui::GetClipboardText();
        });
        return text;
    }
    void set_clipboard(const std::string& text) {
        ui.frame([&] {
            draw()();
            ImGui::SetClipboardText(text.c_str());
        });
    }
    // A point just inside the first character of `drawn`, in the run that
    // holds it (the face is monospace: characters share one width).
    ImVec2 left_of(std::string_view drawn) {
        auto run = ui.find_text(drawn);
        EXPECT_TRUE(run) << drawn;
        if (!run) return {};
        const auto chars = [](std::string_view s) {
            // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and
            // are skipped, so "ж" with its two bytes counts once.
            return static_cast<float>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        };
        // The width of one character. For "world" in "hello world" six characters stand before it,
        // so the point lies six widths and one pixel from the run's left edge, and a click there
        // puts the caret at 6.
        const float width = (run->max.x - run->min.x) / chars(run->text);
        const float x = run->min.x + width * chars(run->text.substr(0, run->text.find(drawn))) + 1.0f;
        return ImVec2(x, (run->min.y + run->max.y) * 0.5f);
    }
};

TEST(CodeEditor, TypesAndEditsWithTheKeysWhileItHasTheKeyboard) {
    EditorRig rig("    int x;\nnext");
    EXPECT_FALSE(rig.last.focused);
    rig.type("ignored");  // no keyboard yet
    EXPECT_EQ(rig.text(), "    int x;\nnext");

    // Offset 9 is just before the semicolon: four spaces, "int", a space and "x".
    rig.focus(9);
    EXPECT_TRUE(rig.last.focused);
    rig.type("yzж");
    EXPECT_TRUE(rig.last.changed);
    EXPECT_EQ(rig.text(), "    int xyzж;\nnext");
    // From "xyzж;" this takes the whole "ж", although it is two bytes. The caret then steps before
    // "z", and Delete removes that, which leaves "xy;".
    rig.press(SDL_SCANCODE_BACKSPACE);  // a whole character
    rig.press(SDL_SCANCODE_LEFT);
    rig.press(SDL_SCANCODE_DELETE);
    EXPECT_EQ(rig.text(), "    int xy;\nnext");
    rig.press(SDL_SCANCODE_END);
    rig.press(SDL_SCANCODE_RETURN);  // keeps the indentation
    rig.press(SDL_SCANCODE_TAB);     // a tab, and the keyboard stays
    rig.type("y;");
    EXPECT_EQ(rig.text(), "    int xy;\n    \ty;\nnext");
    EXPECT_TRUE(rig.last.focused);
    // Only the semicolon goes: punctuation counts as a word apart from the "y" before it.
    rig.press(SDL_SCANCODE_BACKSPACE, {SDL_SCANCODE_LCTRL});  // a word back
    EXPECT_EQ(rig.text(), "    int xy;\n    \ty\nnext");
    rig.ui.frame(rig.draw());
    EXPECT_TRUE(rig.ui.find_text("int xy;"));

    // A click elsewhere gives the keyboard up.
    rig.ui.click({900, 600}, rig.draw());
    EXPECT_FALSE(rig.last.focused);
    rig.type("lost");
    EXPECT_EQ(rig.text(), "    int xy;\n    \ty\nnext");
}

TEST(CodeEditor, DraggingTheScrollbarKeepsTheKeyboard) {
    std::string text;
    // Far more lines than fit into a window 400 high, so there is a scrollbar to drag.
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    EditorRig rig(text);
    rig.focus(0);
    // Four pixels in from the right edge is on the scrollbar, and near the top is its thumb while
    // the text is not scrolled.
    const ImVec2 thumb(rig.last.rect.Max.x - 4.0f, rig.last.rect.Min.y + 10.0f);
    rig.ui.mouse_move(thumb);
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.ui.frame(rig.draw());
    rig.ui.mouse_move({thumb.x, thumb.y + 150.0f});
    rig.ui.frame(rig.draw());
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.ui.frames(2, rig.draw());
    EXPECT_FALSE(rig.ui.find_text("line 0"));  // scrolled down
    EXPECT_TRUE(rig.last.focused);
    // Scrolling moved the view but not the caret, so the letter lands at offset 0.
    rig.type("x");
    EXPECT_TRUE(rig.text().starts_with("xline 0"));
}

TEST(CodeEditor, ArrowsKeepTheColumnAcrossShortLines) {
    EditorRig rig("abcdef\nab\nabcdef\n");
    // The second line starts at 7 and ends at 9, the third starts at 10. Column 5 does not fit
    // into "ab", but it is remembered and gives 10 + 5 = 15 one line further down.
    rig.focus(5);
    rig.press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(rig.editor.buffer.selection().caret, 9u);  // end of "ab"
    rig.press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(rig.editor.buffer.selection().caret, 15u);  // column 5 again
    // The text ends with a line break, so an empty last line follows at 17. The first press
    // reaches it, and the second has nowhere further to go.
    rig.press(SDL_SCANCODE_DOWN);
    rig.press(SDL_SCANCODE_DOWN);  // past the last line: the end
    EXPECT_EQ(rig.editor.buffer.selection().caret, 17u);
    rig.press(SDL_SCANCODE_HOME, {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(rig.editor.buffer.selection().caret, 0u);
    rig.press(SDL_SCANCODE_RIGHT, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(rig.editor.buffer.selected_text(), "abcdef");
}

TEST(CodeEditor, ClipboardUndoAndRedo) {
    EditorRig rig("alpha beta\r\ngamma");
    rig.focus(0);
    rig.press(SDL_SCANCODE_RIGHT, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    rig.ctrl(SDL_SCANCODE_C);
    EXPECT_EQ(rig.clipboard(), "alpha");
    rig.press(SDL_SCANCODE_END, {SDL_SCANCODE_LCTRL});
    rig.ctrl(SDL_SCANCODE_V);
    EXPECT_EQ(rig.text(), "alpha beta\r\ngammaalpha");
    rig.ctrl(SDL_SCANCODE_A);
    rig.ctrl(SDL_SCANCODE_X);
    EXPECT_EQ(rig.text(), "");
    EXPECT_EQ(rig.clipboard(), "alpha beta\r\ngammaalpha");
    // Two steps are undone, the cut and then the paste. Ctrl+Y brings back the paste and
    // Ctrl+Shift+Z the cut, so both shortcuts redo.
    rig.ctrl(SDL_SCANCODE_Z);
    EXPECT_EQ(rig.text(), "alpha beta\r\ngammaalpha");
    rig.ctrl(SDL_SCANCODE_Z);
    EXPECT_EQ(rig.text(), "alpha beta\r\ngamma");
    rig.ctrl(SDL_SCANCODE_Y);
    EXPECT_EQ(rig.text(), "alpha beta\r\ngammaalpha");
    rig.press(SDL_SCANCODE_Z, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(rig.text(), "");
    // Pasting into a CRLF document gives its line breaks; so does Enter.
    rig.set_clipboard("one\ntwo");
    // The document is empty by now, so its line break style has to be remembered from earlier and
    // cannot be read from the remaining text.
    rig.press(SDL_SCANCODE_INSERT, {SDL_SCANCODE_LSHIFT});
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.text(), "one\r\ntwo\r\n");
}

TEST(CodeEditor, TheMousePlacesTheCaretAndSelects) {
    EditorRig rig("hello world\nsecond line");
    rig.ui.click(rig.left_of("world"), rig.draw());
    EXPECT_TRUE(rig.last.focused);
    EXPECT_EQ(rig.editor.buffer.selection().caret, 6u);

    // Drag from "second" to the end of "line".
    const ImVec2 from = rig.left_of("second line");
    auto run = rig.ui.find_text("second line");
    ASSERT_TRUE(run);
    rig.ui.mouse_move(from);
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.ui.frame(rig.draw());
    // One pixel past the last character, so that the selection takes in the whole line.
    rig.ui.mouse_move({run->max.x + 1.0f, from.y});
    rig.ui.frames(2, rig.draw());
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.ui.frame(rig.draw());
    EXPECT_EQ(rig.editor.buffer.selected_text(), "second line");

    // Shift+click extends, a double click takes a word.
    rig.ui.key(SDL_SCANCODE_LSHIFT, true);
    // The drag began at offset 12, the start of the second line, and that end stays fixed. The
    // click at 6 therefore selects from 6 to 12, line break included.
    rig.ui.click(rig.left_of("world"), rig.draw());
    rig.ui.key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(rig.editor.buffer.selected_text(), "world\n");  // from where the drag started
    // Two clicks at the same spot in quick succession count as a double click. Shift is up again,
    // so the old selection is not extended.
    rig.ui.click(rig.left_of("hello"), rig.draw());
    rig.ui.click(rig.left_of("hello"), rig.draw());
    EXPECT_EQ(rig.editor.buffer.selected_text(), "hello");
}

TEST(CodeEditor, ColoursTextUpToTheLimit) {
    // The expected syntax colours are written out here, so changing them in the theme means
    // changing them here as well.
    const auto comment = testing::straight(0x7E, 0x70, 0x5A);
    EditorRig small("int x = 42; // note\n", "cpp");
    auto note = small.ui.find_text("// note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->colour, comment);
    auto number = small.ui.find_text("42");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->colour, testing::straight(0xD2, 0x8B, 0x71));

    // Exactly at the limit it is coloured; one byte more and it is plain.
    std::string text = "// note\n";
    while (text.size() < syntax::HIGHLIGHT_MAX_BYTES) text += std::string(99, 'x') + "\n";
    // The loop adds 100 bytes at a time and may overshoot; this cuts the text to exactly the
    // limit.
    text.resize(syntax::HIGHLIGHT_MAX_BYTES);
    EditorRig at_limit(text, "cpp");
    ASSERT_TRUE(at_limit.ui.find_text("// note"));
    EXPECT_EQ(at_limit.ui.find_text("// note")->colour, comment);
    text += 'x';
    EditorRig over(text, "cpp");
    ASSERT_TRUE(over.ui.find_text("// note"));
    EXPECT_EQ(over.ui.find_text("// note")->colour, straight_color(P.text));

    // Erasing back down to the limit colours again.
    over.focus(over.editor.buffer.size());
    // Removes the one byte too many. The editor is then at the end of the text, so it has to go
    // back to the top before the comment is drawn again.
    over.press(SDL_SCANCODE_BACKSPACE);
    over.press(SDL_SCANCODE_HOME, {SDL_SCANCODE_LCTRL});
    over.ui.frame(over.draw());
    ASSERT_TRUE(over.ui.find_text("// note"));
    EXPECT_EQ(over.ui.find_text("// note")->colour, comment);
}

// Glyph quads in the last frame.
std::size_t glyphs_drawn(const ImDrawData& data) {
    // A glyph is a quad of four vertices. Other shapes are counted in too, so the result is never
    // below the real number of glyphs.
    std::size_t vertices = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) vertices += static_cast<std::size_t>(data.CmdLists[i]->VtxBuffer.Size);
    return vertices / 4;
}

TEST(CodeEditor, OnlyWhatIsInViewIsLaidOut) {
    // 8 MiB either way: many short lines, or one line.
    std::string lines = "START\n";
    for (int i = 1; lines.size() < (8u << 20); ++i) lines += "line " + std::to_string(i) + " of a plain text file\n";
    lines += "the end";
    std::string line = "START";
    // A single line of 8 MiB checks the horizontal direction, where skipping whole lines does not
    // help.
    line.resize(8u << 20, 'a');
    line += "the end";

    for (const std::string* text : {&lines, &line}) {
        const std::string start = "START";
        EditorRig rig(*text);
        EXPECT_TRUE(rig.ui.find_text(start));
        // A loose upper bound: laying out the whole text would give millions of glyphs.
        EXPECT_LT(glyphs_drawn(rig.ui.draw_data()), 3000u);

        rig.focus(0);
        rig.press(SDL_SCANCODE_END, {SDL_SCANCODE_LCTRL});
        rig.ui.frame(rig.draw());  // the scroll lands in the next frame
        EXPECT_TRUE(rig.ui.find_text("the end"));
        EXPECT_FALSE(rig.ui.find_text(start));
        EXPECT_LT(glyphs_drawn(rig.ui.draw_data()), 3000u);
        // Typing at the end also shows that the caret went there, not just the view.
        rig.type("!");
        EXPECT_TRUE(rig.text().ends_with("the end!"));

        rig.press(SDL_SCANCODE_HOME, {SDL_SCANCODE_LCTRL});
        rig.ui.frame(rig.draw());
        EXPECT_TRUE(rig.ui.find_text(start));
        EXPECT_FALSE(rig.ui.find_text("the end!"));
    }
}

TEST(CodeEditor, LinesFollowTheFontSize) {
    for (float size : {14.0f, 20.0f}) {
        EditorRig rig("line one\nline two", {}, size);
        auto one = rig.ui.find_text("line one");
        auto two = rig.ui.find_text("line two");
        ASSERT_TRUE(one && two);
        EXPECT_FLOAT_EQ(one->size, size);
        // The distance between lines is 1.35 times the font size, rounded to whole pixels: 14
        // gives 18.9 and so 19, and 20 gives 27.
        EXPECT_FLOAT_EQ(two->min.y - one->min.y, std::round(size * 1.35f));
    }
}

}  // namespace
}  // namespace skelvane::ui
