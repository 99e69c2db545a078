#pragma once
// The text of a code editor: UTF-8 bytes with an index of line starts, a
// selection, and undo history. No drawing here: the widget asks for lines,
// moves the caret and edits through these calls.
//
// Offsets are bytes into the text and always sit on a character boundary,
// never inside a "\r\n" pair: the pair is one line break, so the caret steps
// over it in one move and Backspace or Delete removes it whole. Lines are
// split at "\n"; a line's text excludes its break. A lone "\r" is an ordinary
// character.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace skelvane::editor {

struct Selection {
    std::size_t anchor = 0;  // where the selection started
    std::size_t caret = 0;   // where it ends, and where typing goes

    std::size_t begin() const { return anchor < caret ? anchor : caret; }
    std::size_t end() const { return anchor < caret ? caret : anchor; }
    bool empty() const { return anchor == caret; }
    bool operator==(const Selection&) const = default;
};

enum class LineEnding { Lf, CrLf };

// One edit seen by line: lines [first, first + removed) became lines
// [first, first + inserted). `column` is the byte offset inside line `first`
// where the change begins; what lies before it is unchanged.
struct LineChange {
    std::size_t first = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::size_t column = 0;
    bool operator==(const LineChange&) const = default;
};

enum class Motion {
    CharLeft,
    CharRight,
    WordLeft,
    WordRight,
    LineStart,  // first the indentation's end, then the line's start
    LineEnd,
    DocumentStart,
    DocumentEnd,
};

class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string text);

    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    // Changes with every edit, undo and redo.
    std::uint64_t revision() const { return revision_; }
    // A new document: caret at the start, no history.
    void set_text(std::string text);

    std::size_t line_count() const { return line_starts_.size(); }
    std::size_t line_start(std::size_t line) const { return line_starts_[line]; }
    // Where the line's text ends, before its break.
    std::size_t line_end(std::size_t line) const;
    std::string_view line(std::size_t line) const;
    std::size_t line_of(std::size_t offset) const;
    // The most bytes any line holds.
    std::size_t longest_line() const;
    // CrLf when most line breaks of the loaded text were "\r\n"; new lines
    // and pasted breaks take this form.
    LineEnding line_ending() const { return ending_; }

    const Selection& selection() const { return selection_; }
    std::string_view selected_text() const;
    // Offsets are brought onto character boundaries.
    void set_selection(Selection selection);
    void move_caret_to(std::size_t offset, bool extend);
    void move(Motion motion, bool extend);
    void select_all();
    // The run of word characters, blanks or other marks around `offset`.
    void select_word(std::size_t offset);
    // The line with its break.
    void select_line(std::size_t line);

    // Each of these replaces the selection; runs of typing (and of erasing)
    // at one place undo together.
    void type(std::string_view text);
    void paste(std::string_view text);
    // A line break in the document's form, then the current line's
    // indentation.
    void new_line();
    // With a selection: removes it. Else removes from the caret to where the
    // motion would take it.
    void erase(Motion motion);
    // Removes the selection and returns it.
    std::string cut();

    bool undo();
    bool redo();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }

    // What changed by line since the last call, oldest first.
    std::vector<LineChange> take_line_changes();

private:
    enum class StepKind { Typing, Erasing, Other };
    struct Edit {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
    };
    struct Step {
        Edit edit;
        Selection before;
        Selection after;
        StepKind kind = StepKind::Other;
    };

    std::size_t clamp(std::size_t offset) const;
    std::size_t step_left(std::size_t offset) const;
    std::size_t step_right(std::size_t offset) const;
    std::size_t word_left(std::size_t offset) const;
    std::size_t word_right(std::size_t offset) const;
    std::size_t target_of(Motion motion) const;

    void replace_selection(std::string_view text, StepKind kind);
    void replace_range(std::size_t begin, std::size_t end, std::string_view text, StepKind kind);
    void record(Step step);
    void apply(std::size_t at, std::size_t removed, std::string_view inserted);
    void rebuild_lines();

    std::string text_;
    std::vector<std::size_t> line_starts_{0};
    LineEnding ending_ = LineEnding::Lf;
    Selection selection_;
    std::uint64_t revision_ = 0;
    std::vector<LineChange> changes_;

    std::deque<Step> undo_;
    std::vector<Step> redo_;
    std::size_t history_bytes_ = 0;
    // The last step may still take more typing or erasing at its end.
    bool step_open_ = false;
};

}  // namespace skelvane::editor
