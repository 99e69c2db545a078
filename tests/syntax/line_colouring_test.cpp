#include "syntax/line_colouring.hpp"

#include <gtest/gtest.h>

#include <string>

#include "editor/text_buffer.hpp"

namespace skelvane::syntax {
namespace {

using editor::TextBuffer;

// A text and its colours, kept in step the way the editor keeps them.
struct Document {
    TextBuffer buffer;
    LineColouring colouring;

    Document(std::string text, std::string_view key) : buffer(std::move(text)), colouring(key) {
        colouring.reset(buffer.line_count());
        buffer.take_line_changes();
    }
    // Applies the buffer's changes, then brings lines up to date.
    void catch_up(std::size_t last) {
        for (const auto& change : buffer.take_line_changes()) colouring.apply(change);
        colouring.colour_through(last, [&](std::size_t i) { return buffer.line(i); });
    }
    // The look of the run that covers `needle` in a line.
    TextLook look_of(std::size_t line, std::string_view needle, ColourTheme theme = ColourTheme::Base16Mocha) const {
        const std::size_t at = buffer.line(line).find(needle);
        for (const Span& span : colouring.spans(line))
            if (span.begin <= at && at < span.end) return colouring.look(span.format, theme);
        return LineColouring::plain_look(theme);
    }
};

TEST(LineColouring, GrammarsByNameElseByExtension) {
    struct Case {
        std::string_view key;
        std::string_view grammar;
    };
    const Case cases[] = {
        {"Makefile", "Makefile"},
        {"Dockerfile", "Dockerfile"},
        {"sh", "Bash"},
        {"rs", "Rust"},
        {"yaml", "YAML"},
        {"ini", "INI Files"},
        {"cpp", "C++"},
        {"py", "Python"},
        {"gz", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        LineColouring colouring(c.key);
        EXPECT_EQ(colouring.grammar_name(), c.grammar) << c.key;
        EXPECT_EQ(colouring.has_grammar(), !c.grammar.empty());
    }
}

TEST(LineColouring, ThemesColourWhatTheGrammarFinds) {
    Document doc("int x = 42; // note\n", "cpp");
    doc.catch_up(10);
    // Base16 Mocha: comments base03 in italics, numbers base09, types base0A.
    EXPECT_EQ(doc.look_of(0, "// note"), (TextLook{0x7E705A, false, true}));
    EXPECT_EQ(doc.look_of(0, "42").colour, 0xD28B71u);
    EXPECT_EQ(doc.look_of(0, "int").colour, 0xF4BC87u);
    EXPECT_EQ(LineColouring::plain_look(ColourTheme::Base16Mocha).colour, 0xD0C8C6u);
    // Solarized Light as the library ships it.
    EXPECT_EQ(doc.look_of(0, "// note", ColourTheme::SolarizedLight).colour, 0x93A1A1u);
    EXPECT_EQ(LineColouring::plain_look(ColourTheme::SolarizedLight).colour, 0x657B83u);
}

TEST(LineColouring, RunsAreInBytesOfUtf8) {
    Document doc("s = \"жж😀\"  # к 😀\nt = 1", "py");
    doc.catch_up(1);
    const std::string_view line = doc.buffer.line(0);
    std::string runs;
    for (const Span& span : doc.colouring.spans(0)) {
        ASSERT_LE(span.end, line.size());
        runs += "[" + std::string(line.substr(span.begin, span.end - span.begin)) + "]";
    }
    EXPECT_NE(runs.find("[\"жж😀\"]"), std::string::npos) << runs;
    EXPECT_NE(runs.find("# к 😀]"), std::string::npos) << runs;
}

TEST(LineColouring, RecoloursFromAnEditOnlyUntilTheStateMatches) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    Document doc(text, "c");
    TextBuffer& buffer = doc.buffer;
    const LineColouring& colouring = doc.colouring;
    doc.catch_up(200);  // the last line is the empty one after the final break
    EXPECT_EQ(colouring.recoloured(), 201u);

    // A keystroke inside a line: that line alone.
    buffer.move_caret_to(buffer.line_start(10) + 5, false);
    buffer.type("x");
    doc.catch_up(200);
    EXPECT_EQ(colouring.recoloured(), 1u);

    // Opening a comment changes everything below, but only what is shown is
    // coloured now.
    buffer.move_caret_to(buffer.line_start(10), false);
    buffer.type("/*");
    doc.catch_up(20);
    EXPECT_EQ(colouring.recoloured(), 11u);
    EXPECT_EQ(doc.look_of(15, "int").colour, 0x7E705Au);
    EXPECT_TRUE(colouring.spans(30).empty());  // not brought up to date yet

    // Closing it again on the same line: lines below the shown ones still
    // hold their colours from before, and their start state matches again.
    buffer.move(editor::Motion::LineEnd, false);
    buffer.type("*/");
    doc.catch_up(200);
    EXPECT_EQ(colouring.recoloured(), 11u);
    EXPECT_EQ(doc.look_of(150, "int").colour, 0xF4BC87u);
    EXPECT_EQ(doc.look_of(15, "int").colour, 0xF4BC87u);

    // Inserted lines shift what is kept.
    buffer.move_caret_to(buffer.line_start(5), false);
    buffer.paste("// one\n// two\n");
    doc.catch_up(202);
    EXPECT_EQ(colouring.line_count(), 203u);
    EXPECT_EQ(colouring.recoloured(), 3u);
    EXPECT_EQ(doc.look_of(6, "two").colour, 0x7E705Au);
    EXPECT_EQ(doc.look_of(7, "int").colour, 0xF4BC87u);
}

TEST(LineColouring, WithoutAGrammarNothingIsColoured) {
    Document doc("binary?\n", "gz");
    doc.catch_up(1);
    EXPECT_TRUE(doc.colouring.spans(0).empty());
}

}  // namespace
}  // namespace skelvane::syntax
