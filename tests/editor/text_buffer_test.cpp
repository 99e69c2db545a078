/*
 * Checks the editor's text buffer: caret and selection, edits, undo history and the line changes
 * it reports. Fixed cases pin the motions, the undo steps and the handling of line ends. A long
 * random run then holds the buffer against simpler models after each step: a buffer built anew
 * from the same text, and a list of lines kept up to date from the reported changes alone. Offsets
 * are in bytes and line numbers start at 0.
 */
#include "editor/text_buffer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text.hpp"

namespace skelvane::editor {
namespace {

std::vector<std::string> lines_of(const TextBuffer& buffer) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < buffer.line_count(); ++i) lines.emplace_back(buffer.line(i));
    return lines;
}

// Applies line changes to a copy of the lines, as a colouring cache would.
void follow(std::vector<std::string>& mirror, const TextBuffer& buffer, const std::vector<LineChange>& changes) {
    // The changes must be applied in order, as each one's line number counts from the lines left
    // by those before it.
    for (const LineChange& c : changes) {
        mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(c.first),
                     mirror.begin() + static_cast<std::ptrdiff_t>(c.first + c.removed));
        // New lines get a placeholder, because later changes may still shift or remove them.
        mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(c.first), c.inserted, "?");
    }
    // The final text is filled in once the line numbers have settled. A line that changed without
    // being reported keeps its old text here and fails the comparison.
    for (std::size_t i = 0; i < mirror.size(); ++i)
        if (mirror[i] == "?") mirror[i] = std::string(buffer.line(i));
}

bool on_boundary(const std::string& text, std::size_t offset) {
    if (offset > text.size()) return false;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so no caret may stand before one.
    if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) return false;
    return !(offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n');
}

TEST(TextBuffer, RandomEditsKeepLinesChangesAndHistoryTrue) {
    // Mixed and lone line ends, multi-byte characters and the empty string are the pieces most
    // likely to upset line starts or caret positions.
    const std::vector<std::string> pieces{"a", "ж", "😀", " ", "\t", "\n", "\r\n", "\r", "word", "x\ny\r\nz", ""};
    const std::vector<Motion> motions{Motion::CharLeft,  Motion::CharRight, Motion::WordLeft,      Motion::WordRight,
                                      Motion::LineStart, Motion::LineEnd,   Motion::DocumentStart, Motion::DocumentEnd};
    // The seed is fixed, so a failing step comes up again on the next run.
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    for (int round = 0; round < 20; ++round) {
        // Odd rounds start from CRLF text and even ones from LF, since inserted breaks follow the
        // document's own.
        const std::string original = round % 2 ? "first\r\nsecond\r\n\r\nж last" : "one\ntwo  words\n\nend";
        TextBuffer buffer(original);
        std::vector<std::string> mirror = lines_of(buffer);
        // The mirror already holds these lines, so changes reported up to now must not be applied
        // to it.
        buffer.take_line_changes();
        std::vector<std::string> seen{buffer.text()};
        for (int step = 0; step < 150; ++step) {
            switch (pick(9)) {
                case 0: buffer.type(pieces[pick(pieces.size())]); break;
                case 1: buffer.paste(pieces[pick(pieces.size())]); break;
                case 2: buffer.erase(motions[pick(motions.size())]); break;
                case 3: buffer.new_line(); break;
                case 4: buffer.move(motions[pick(motions.size())], pick(2) == 0); break;
                // Reaches up to one byte past the end and into the middle of characters; the caret
                // must still land on a boundary within the text.
                case 5: buffer.move_caret_to(pick(buffer.size() + 2), pick(2) == 0); break;
                case 6: buffer.undo(); break;
                case 7: buffer.redo(); break;
                case 8: buffer.select_word(pick(buffer.size() + 1)); break;
            }
            // Edits update the lines in place; building them afresh from the text shows whether
            // the two ways agree.
            const TextBuffer rebuilt(buffer.text());
            ASSERT_EQ(lines_of(buffer), lines_of(rebuilt)) << "step " << step;
            follow(mirror, buffer, buffer.take_line_changes());
            ASSERT_EQ(mirror, lines_of(buffer)) << "step " << step;
            ASSERT_TRUE(on_boundary(buffer.text(), buffer.selection().caret));
            ASSERT_TRUE(on_boundary(buffer.text(), buffer.selection().anchor));
            ASSERT_TRUE(is_valid_utf8(buffer.text()));
        }
        const std::string final_text = buffer.text();
        int undone = 0;
        while (buffer.undo()) ++undone;
        EXPECT_EQ(buffer.text(), original);
        // The run may have ended with undos, leaving steps beyond final_text to redo. Redoing just
        // as many as were undone stops at the right one.
        for (int i = 0; i < undone; ++i) buffer.redo();
        EXPECT_EQ(buffer.text(), final_text);
    }
}

TEST(TextBuffer, CaretStepsOverCharactersAndCrLfPairs) {
    TextBuffer buffer("aж😀\r\nb");
    std::vector<std::size_t> carets{0};
    for (int i = 0; i < 5; ++i) {
        buffer.move(Motion::CharRight, false);
        carets.push_back(buffer.selection().caret);
    }
    // The steps are 1, 2, 4, 2 and 1 bytes: the CRLF pair from 7 to 9 counts as one character.
    EXPECT_EQ(carets, (std::vector<std::size_t>{0, 1, 3, 7, 9, 10}));
    buffer.move_caret_to(9, false);
    buffer.move(Motion::CharLeft, false);
    EXPECT_EQ(buffer.selection().caret, 7u);
    // Never between "\r" and "\n", never inside a character.
    buffer.move_caret_to(8, false);
    EXPECT_EQ(buffer.selection().caret, 7u);
    // Offset 5 is inside the emoji, which takes bytes 3 to 6, so the caret goes back to its start.
    buffer.move_caret_to(5, false);
    EXPECT_EQ(buffer.selection().caret, 3u);

    EXPECT_EQ(buffer.line_count(), 2u);
    EXPECT_EQ(buffer.line(0), "aж😀");
    EXPECT_EQ(buffer.line_ending(), LineEnding::CrLf);

    buffer.move_caret_to(9, false);
    buffer.erase(Motion::CharLeft);  // Backspace at the start of a line joins it whole
    EXPECT_EQ(buffer.text(), "aж😀b");
    buffer.erase(Motion::CharLeft);
    EXPECT_EQ(buffer.text(), "aжb");
    buffer.move_caret_to(1, false);
    buffer.erase(Motion::CharRight);
    EXPECT_EQ(buffer.text(), "ab");
}

TEST(TextBuffer, WordAndLineMotions) {
    struct Case {
        std::string_view text;
        std::size_t from;
        Motion motion;
        std::size_t to;
    };
    // WordRight stops at a word's end and WordLeft at its start, so between 8 and 11 they meet the
    // same word from both sides. Punctuation ends a word: from 1 in "a.b(c)" the caret passes just
    // the dot. Cyrillic letters take two bytes each, which puts the end of "путь" at 8.
    const Case cases[] = {
        {"foo_bar baz", 0, Motion::WordRight, 7},
        {"foo_bar baz", 7, Motion::WordRight, 11},
        {"foo_bar baz", 11, Motion::WordLeft, 8},
        {"foo_bar baz", 8, Motion::WordLeft, 0},
        {"a.b(c)", 1, Motion::WordRight, 2},
        {"путь к файлу", 0, Motion::WordRight, 8},
        {"end  \nnext", 3, Motion::WordRight, 5},  // stops before the line break
        {"end  \nnext", 5, Motion::WordRight, 6},  // then steps over it
        {"end\r\nnext", 3, Motion::WordRight, 5},  // a CRLF break at once
        {"end\r\nnext", 5, Motion::WordLeft, 3},
        {"    code", 8, Motion::LineStart, 4},  // the indentation's end first
        {"    code", 4, Motion::LineStart, 0},  // then the line's start
        {"    code", 2, Motion::LineStart, 4},
        {"one\r\ntwo", 1, Motion::LineEnd, 3},
        {"one\ntwo", 5, Motion::DocumentStart, 0},
        {"one\ntwo", 1, Motion::DocumentEnd, 7},
    };
    for (const Case& c : cases) {
        TextBuffer buffer{std::string(c.text)};
        buffer.move_caret_to(c.from, false);
        buffer.move(c.motion, false);
        EXPECT_EQ(buffer.selection().caret, c.to) << c.text << " from " << c.from;
    }
}

TEST(TextBuffer, SelectionMovesAndReplaces) {
    TextBuffer buffer("hello world");
    buffer.move_caret_to(6, false);
    buffer.move(Motion::WordRight, true);
    EXPECT_EQ(buffer.selected_text(), "world");
    // An arrow without Shift lands on the selection's edge.
    buffer.move(Motion::CharLeft, false);
    // The selection ran from 6 to 11 with the caret at 11. Moving left collapses it to 6 and does
    // not step on to 10.
    EXPECT_EQ(buffer.selection(), (Selection{6, 6}));

    buffer.select_word(8);
    EXPECT_EQ(buffer.selected_text(), "world");
    buffer.type("there");
    EXPECT_EQ(buffer.text(), "hello there");
    buffer.select_line(0);
    EXPECT_EQ(buffer.cut(), "hello there");
    EXPECT_EQ(buffer.text(), "");
    buffer.undo();
    EXPECT_EQ(buffer.text(), "hello there");
    buffer.select_all();
    EXPECT_EQ(buffer.selected_text(), "hello there");
}

TEST(TextBuffer, TypingUndoesByWordAndErasingByRun) {
    TextBuffer buffer;
    // Typed one character at a time, as from a keyboard, so that the buffer itself has to join
    // them into undo steps.
    for (char c : std::string("int x")) buffer.type(std::string(1, c));
    buffer.type("\t");
    EXPECT_EQ(buffer.text(), "int x\t");
    buffer.undo();  // "x\t": the run after the last blank
    EXPECT_EQ(buffer.text(), "int ");
    // The first step was "int " with its blank: a blank closes the run it ends, and the next
    // letter opens a new one.
    buffer.undo();
    EXPECT_EQ(buffer.text(), "");
    EXPECT_FALSE(buffer.can_undo());
    buffer.redo();
    buffer.redo();
    EXPECT_EQ(buffer.text(), "int x\t");
    EXPECT_EQ(buffer.selection().caret, 6u);

    // Moving the caret ends a run: typing elsewhere is a step of its own.
    buffer.move_caret_to(0, false);
    buffer.type("static ");
    buffer.undo();
    EXPECT_EQ(buffer.text(), "int x\t");
    // Undo restores the selection from before the edit as well as the text.
    EXPECT_EQ(buffer.selection(), (Selection{0, 0}));

    // Backspaces in a row undo together and bring the caret back.
    buffer.move(Motion::DocumentEnd, false);
    // Three separate calls make one step, because nothing else comes between them.
    buffer.erase(Motion::CharLeft);
    buffer.erase(Motion::CharLeft);
    buffer.erase(Motion::CharLeft);
    EXPECT_EQ(buffer.text(), "int");
    buffer.undo();
    EXPECT_EQ(buffer.text(), "int x\t");
    EXPECT_EQ(buffer.selection().caret, 6u);
    // A new edit drops what could be redone.
    buffer.type("y");
    EXPECT_FALSE(buffer.can_redo());
}

TEST(TextBuffer, LineBreaksFollowTheDocument) {
    TextBuffer crlf("  a\r\nb\r\n");
    crlf.move_caret_to(3, false);
    crlf.new_line();
    // The new line repeats the indentation of the one it leaves, here two blanks, and its break is
    // CRLF like the others.
    EXPECT_EQ(crlf.text(), "  a\r\n  \r\nb\r\n");
    crlf.paste("x\ny\r\nz\r");
    // The pasted "\n" becomes CRLF, but the lone "\r" is no line break here and stays as text in
    // front of the existing "\r\n".
    EXPECT_EQ(crlf.text(), "  a\r\n  x\r\ny\r\nz\r\r\nb\r\n");

    TextBuffer lf("a\nb");
    lf.move(Motion::DocumentEnd, false);
    lf.paste("1\r\n2");
    EXPECT_EQ(lf.text(), "a\nb1\n2");
    // A byte that is no UTF-8 is replaced on the way in, which keeps the buffer's text valid.
    lf.type("\xFF");
    EXPECT_EQ(lf.text(), "a\nb1\n2\uFFFD");
}

TEST(TextBuffer, AHugeSingleLineStaysEditable) {
    // Eight MiB without a break: the break typed in the middle leaves two lines of 4 MiB each.
    std::string huge(8u << 20, 'x');
    TextBuffer buffer(std::move(huge));
    ASSERT_EQ(buffer.line_count(), 1u);
    buffer.move_caret_to(4u << 20, false);
    buffer.type("\n");
    EXPECT_EQ(buffer.line_count(), 2u);
    EXPECT_EQ(buffer.line(0).size(), 4u << 20);
    EXPECT_EQ(buffer.longest_line(), 4u << 20);
    buffer.erase(Motion::CharLeft);
    EXPECT_EQ(buffer.line_count(), 1u);
    EXPECT_EQ(buffer.take_line_changes().back(), (LineChange{0, 2, 1, 4u << 20}));
}

}  // namespace
}  // namespace skelvane::editor
