#pragma once
// The lines of one screen buffer and its history, kept as one ring: the
// screen is the newest `rows` lines, the history the older ones. A scroll of
// the whole screen moves the ring's start and clears one line, whatever the
// size of the screen or of the history; the oldest history line is reused
// once the history is full.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/cell.hpp"

namespace skelvane::terminal {

// A place on the grid: lines count from the top of the screen, so history
// lines are negative (-1 is the newest history line).
struct GridPoint {
    int line = 0;
    int column = 0;
    auto operator<=>(const GridPoint&) const = default;
};

struct CursorPos {
    int row = 0;
    int column = 0;
    bool operator==(const CursorPos&) const = default;
};

class Grid {
public:
    Grid(int columns, int rows, std::size_t history_limit);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    std::size_t history_size() const { return count_ - static_cast<std::size_t>(rows_); }
    std::size_t history_limit() const { return limit_; }
    // Drops the oldest history lines beyond the new limit.
    void set_history_limit(std::size_t lines);
    void clear_history();

    Line& screen_line(int row) { return at(history_size() + static_cast<std::size_t>(row)); }
    const Line& screen_line(int row) const { return at(history_size() + static_cast<std::size_t>(row)); }
    // -history_size() <= line < rows().
    const Line& line(int line) const { return at(static_cast<std::size_t>(static_cast<long>(history_size()) + line)); }

    // Lines that ever entered the history, including those dropped since:
    // a line's number plus this count stays the same while output scrolls.
    std::uint64_t lines_pushed() const { return pushed_; }

    // How far the view is scrolled back into the history (0: the screen).
    int display_offset() const { return display_offset_; }
    // Positive scrolls towards older lines; clamped to the history.
    void scroll_display(int lines);
    void reset_display() { display_offset_ = 0; }

    // Scrolls the full-width rows [top, bottom) by n lines, up (older
    // content leaves at the top) or down; the lines that come in are
    // `blank`. A region that starts at the top of the screen hands the lines
    // it loses to the history.
    void scroll_up(int top, int bottom, int n, const Cell& blank);
    void scroll_down(int top, int bottom, int n, const Cell& blank);
    // Moves the cells of the rectangle [top, bottom) x [left, right) by
    // `down` rows and `right` columns (negative: the other way), filling
    // what is uncovered with `blank`; for margins and character insertion.
    void scroll_rect(int top, int bottom, int left, int right, int down, int right_by, const Cell& blank);

    // A new size. With `reflow`, wrapped lines are joined and wrapped again
    // at the new width, and lines move between the screen and the history;
    // `cursor` follows its text. Without, lines are cut or padded and the
    // history is left alone. Returns the cursor's new place.
    CursorPos resize(int columns, int rows, CursorPos cursor, bool reflow, bool cursor_matters);

    // Bytes of cell storage in use, for the memory figures of the benchmark.
    std::size_t memory_bytes() const;

private:
    Line& at(std::size_t logical) {
        std::size_t i = start_ + logical;
        if (i >= ring_.size()) i -= ring_.size();
        return ring_[i];
    }
    const Line& at(std::size_t logical) const { return const_cast<Grid*>(this)->at(logical); }
    Line blank_line(const Cell& blank) const;
    // A new line at the bottom; the top screen line becomes history.
    void push_line(const Cell& blank);
    // Oldest first, starting at physical index 0.
    void linearize();
    // Moves logical lines [first, last) so that `middle` comes first.
    void rotate(std::size_t first, std::size_t middle, std::size_t last);

    std::vector<Line> ring_;
    std::size_t start_ = 0;  // physical index of the oldest line
    std::size_t count_ = 0;  // history + rows, always ring_.size()
    std::size_t limit_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int display_offset_ = 0;
    std::uint64_t pushed_ = 0;
};

// Blanks a half of a wide character that a change of cells left without its
// other half, on either side of the boundary between two columns.
void repair_wide_pair(Line& line, std::size_t boundary);

}  // namespace skelvane::terminal
