// Resizing a grid: rewrapping the text of the primary screen and its history
// at a new width, and cutting or padding the alternate screen.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "terminal/grid.hpp"

namespace skelvane::terminal {

namespace {

struct Rewrapped {
    std::vector<Line> lines;
    long cursor_line = -1;  // index into `lines`, -1 when the cursor was not in the text
    int cursor_column = 0;
};

// The cells of one logical line (physical lines joined where they wrapped),
// with their combining marks, and the cursor's offset into it.
struct LogicalLine {
    struct Marks {
        std::size_t offset;
        std::u32string marks;
    };
    std::vector<Cell> cells;
    std::vector<Marks> marks;  // sorted by offset into `cells`
    long cursor = -1;
};

// Wraps one logical line at `columns` cells, never splitting a wide
// character; appends the lines to `out`.
void wrap(LogicalLine& text, bool continuation, int columns, Rewrapped& out) {
    const auto width = static_cast<std::size_t>(columns);
    Line line;
    line.continuation = continuation;
    line.cells.reserve(width);
    std::size_t mark = 0;
    auto flush = [&] {
        line.cells.resize(width, Cell{});
        out.lines.push_back(std::move(line));
        line = Line{};
        line.continuation = true;
        line.cells.reserve(width);
    };
    for (std::size_t i = 0; i < text.cells.size(); ++i) {
        const Cell& cell = text.cells[i];
        if (cell.has(CellFlags::wide) && line.cells.size() + 1 == width) flush();  // no room for both halves
        if (line.cells.size() == width) flush();
        if (static_cast<long>(i) == text.cursor) {
            out.cursor_line = static_cast<long>(out.lines.size());
            out.cursor_column = static_cast<int>(line.cells.size());
        }
        while (mark < text.marks.size() && text.marks[mark].offset < i) ++mark;
        if (mark < text.marks.size() && text.marks[mark].offset == i)
            line.marks.push_back(CombiningMarks{static_cast<std::uint16_t>(line.cells.size()), text.marks[mark].marks});
        line.cells.push_back(cell);
    }
    const bool cursor_after_text = text.cursor >= static_cast<long>(text.cells.size());
    std::size_t last_start = text.cells.empty() ? 0 : text.cells.size() - line.cells.size();
    flush();
    if (cursor_after_text) {
        // The cursor stood in the blank space after the text: it keeps its
        // distance from the text's start, within the text's last line.
        out.cursor_line = static_cast<long>(out.lines.size()) - 1;
        out.cursor_column = static_cast<int>(std::min<long>(text.cursor - static_cast<long>(last_start), columns - 1));
    }
}

}  // namespace

CursorPos Grid::resize(int columns, int rows, CursorPos cursor, bool reflow, bool cursor_matters) {
    for (Line& line : ring_) line.written = UINT32_MAX;  // cut, padded or rewrapped below
    linearize();
    const Cell blank{};
    std::vector<Line> old = std::move(ring_);
    ring_.clear();
    const long old_history = static_cast<long>(old.size()) - rows_;
    long cursor_line = cursor_matters ? old_history + cursor.row : -1;

    if (!reflow) {
        // Each line is cut or padded; rows leave or join at the bottom unless
        // that would lose the cursor's row.
        for (auto& line : old) {
            line.cells.resize(static_cast<std::size_t>(columns), blank);
            line.clear_marks(static_cast<std::size_t>(columns), SIZE_MAX);
            repair_wide_pair(line, static_cast<std::size_t>(columns));
        }
        long first = 0;
        if (cursor_matters && cursor.row >= rows) first = cursor.row - rows + 1;
        for (long i = 0; i < first; ++i) old.erase(old.begin() + old_history);
        while (static_cast<long>(old.size()) - old_history > rows) old.pop_back();
        columns_ = columns;
        while (static_cast<long>(old.size()) - old_history < rows) old.push_back(blank_line(blank));
        ring_ = std::move(old);
        count_ = ring_.size();
        rows_ = rows;
        display_offset_ = std::min(display_offset_, static_cast<int>(history_size()));
        return CursorPos{std::clamp(cursor.row - static_cast<int>(first), 0, rows - 1),
                         std::clamp(cursor.column, 0, columns - 1)};
    }

    // Blank lines under both the text and the cursor are not kept: the
    // screen is refilled from the bottom of what remains.
    long keep = static_cast<long>(old.size());
    while (keep > 0 && keep - 1 > cursor_line && old[static_cast<std::size_t>(keep) - 1].content_length() == 0 &&
           !old[static_cast<std::size_t>(keep) - 1].continuation)
        --keep;
    old.resize(static_cast<std::size_t>(keep));

    Rewrapped out;
    out.lines.reserve(old.size() + static_cast<std::size_t>(rows));
    const auto width = static_cast<std::size_t>(columns);
    const bool same_width = columns == columns_;
    for (std::size_t i = 0; i < old.size();) {
        std::size_t j = i;
        while (j + 1 < old.size() && old[j + 1].continuation) ++j;
        const bool has_cursor = cursor_line >= static_cast<long>(i) && cursor_line <= static_cast<long>(j);
        if (same_width || (i == j && old[i].content_length() <= width)) {
            // The common case: lines that stay as they are.
            for (std::size_t k = i; k <= j; ++k) {
                Line line = std::move(old[k]);
                line.cells.resize(width, blank);
                line.clear_marks(width, SIZE_MAX);
                if (static_cast<long>(k) == cursor_line) {
                    out.cursor_line = static_cast<long>(out.lines.size());
                    out.cursor_column = std::min(cursor.column, columns - 1);
                }
                out.lines.push_back(std::move(line));
            }
            i = j + 1;
            continue;
        }
        LogicalLine text;
        for (std::size_t k = i; k <= j; ++k) {
            Line& line = old[k];
            std::size_t take = k < j ? line.cells.size() : line.content_length();
            // A wide character that did not fit at the end of a line left
            // its last cell empty: that cell is not part of the text.
            if (k < j && take > 0 && line.cells[take - 1].ch == 0 &&
                !line.cells[take - 1].has(CellFlags::wide_spacer) && !old[k + 1].cells.empty() &&
                old[k + 1].cells[0].has(CellFlags::wide))
                --take;
            if (has_cursor && static_cast<long>(k) == cursor_line)
                text.cursor = static_cast<long>(text.cells.size()) + cursor.column;
            for (auto& m : line.marks)
                if (m.column < take) text.marks.push_back({text.cells.size() + m.column, std::move(m.marks)});
            text.cells.insert(text.cells.end(), line.cells.begin(), line.cells.begin() + static_cast<long>(take));
        }
        wrap(text, old[i].continuation, columns, out);
        i = j + 1;
    }

    columns_ = columns;
    while (static_cast<long>(out.lines.size()) < rows) out.lines.push_back(blank_line(blank));
    long history = static_cast<long>(out.lines.size()) - rows;
    if (history > static_cast<long>(limit_)) {
        long drop = history - static_cast<long>(limit_);
        out.lines.erase(out.lines.begin(), out.lines.begin() + drop);
        out.cursor_line -= drop;
        history -= drop;
    }
    ring_ = std::move(out.lines);
    start_ = 0;
    count_ = ring_.size();
    rows_ = rows;
    display_offset_ = std::min(display_offset_, static_cast<int>(history));

    if (!cursor_matters)
        return CursorPos{std::clamp(cursor.row, 0, rows - 1), std::clamp(cursor.column, 0, columns - 1)};
    if (out.cursor_line < 0) return CursorPos{0, std::clamp(cursor.column, 0, columns - 1)};
    return CursorPos{std::clamp(static_cast<int>(out.cursor_line - history), 0, rows - 1),
                     std::clamp(out.cursor_column, 0, columns - 1)};
}

}  // namespace skelvane::terminal
