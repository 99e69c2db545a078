/*
 * Works out which cells a selection covers on the grid as it stands and turns cells into text.
 * selection_range sorts the two anchors, converts their absolute line numbers into grid lines,
 * cuts off what is no longer there, and then adjusts the ends by selection type. Word and line
 * selections grow across wrapped lines through the continuation flag, which marks a line as going
 * on from the one before. range_text reads the resulting cells, and its callers must pass a range
 * that lies within the grid.
 */
#include "terminal/selection.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "terminal/utf8.hpp"

namespace skelvane::terminal {

namespace {

// Characters that end a word for a double click, besides white space.
constexpr std::u32string_view kWordSeparators = U",│`|:\"'()[]{}<>";

// The oldest history line; with no history it is 0, the first screen row.
int first_line(const Grid& grid) { return -static_cast<int>(grid.history_size()); }

// A cell that was never written holds 0 and is read as a blank.
char32_t shown_char(const Cell& cell) { return cell.ch == 0 ? U' ' : cell.ch; }

bool separates_words(const Cell& cell) {
    const char32_t c = shown_char(cell);
    // Besides the plain blank and tab, the ideographic space and the no-break space also end a
    // word.
    return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0 || kWordSeparators.find(c) != std::u32string_view::npos;
}

// The cell before or after `p` in reading order within wrapped text, or
// nothing at a hard line end.
std::optional<GridPoint> previous_in_text(const Grid& grid, GridPoint p) {
    if (p.column > 0) return GridPoint{p.line, p.column - 1};
    // The flag is on the later line, so going back tests the current line, while going forward
    // tests the next one.
    if (p.line > first_line(grid) && grid.line(p.line).continuation) return GridPoint{p.line - 1, grid.columns() - 1};
    return std::nullopt;
}
std::optional<GridPoint> next_in_text(const Grid& grid, GridPoint p) {
    if (p.column + 1 < grid.columns()) return GridPoint{p.line, p.column + 1};
    if (p.line + 1 < grid.rows() && grid.line(p.line + 1).continuation) return GridPoint{p.line + 1, 0};
    return std::nullopt;
}

// `p` must lie inside the grid; neither index is checked here.
const Cell& cell_at(const Grid& grid, GridPoint p) {
    return grid.line(p.line).cells[static_cast<std::size_t>(p.column)];
}

// The word around `p` ends where a separator is; a separator is a word of
// its own. The right half of a wide character goes with its left half.
// `step` walks the text one cell towards the edge wanted.
template <class Step>
GridPoint word_edge(const Grid& grid, GridPoint p, Step step) {
    // A right half is let past this test because its own content doesn't say whether the character
    // separates words.
    if (separates_words(cell_at(grid, p)) && !cell_at(grid, p).has(CellFlags::wide_spacer)) return p;
    while (auto q = step(grid, p)) {
        const Cell& c = cell_at(grid, *q);
        // Stops before the separator, so `p` is still the last cell of the word.
        if (!c.has(CellFlags::wide_spacer) && separates_words(c)) break;
        p = *q;
    }
    return p;
}

}  // namespace

// Follows the continuation flags both ways and returns both lines inclusive; an unwrapped line
// gives {line, line}. `line` must be in the buffer.
std::pair<int, int> logical_line(const Grid& grid, int line) {
    int first = line;
    while (first > first_line(grid) && grid.line(first).continuation) --first;
    int last = line;
    while (last + 1 < grid.rows() && grid.line(last + 1).continuation) ++last;
    return {first, last};
}

std::optional<SelectionRange> selection_range(const Grid& grid, const Selection& selection) {
    const auto pushed = static_cast<std::int64_t>(grid.lines_pushed());
    auto a = selection.start;
    auto b = selection.end;
    auto order = [](const Selection::Anchor& x) { return std::tuple(x.line, x.column, x.side); };
    // Dragging backwards puts the end before the start. Within one cell the left side sorts before
    // the right, so the side test below sees the anchors in reading order.
    if (order(b) < order(a)) std::swap(a, b);

    const std::int64_t lowest = pushed + first_line(grid);
    const std::int64_t highest = pushed + grid.rows() - 1;
    if (b.line < lowest || a.line > highest) return std::nullopt;
    // When part of the text has left the history, the selection shrinks to what remains, starting
    // at the left edge of the oldest line.
    if (a.line < lowest) a = {lowest, 0, Side::Left};
    if (b.line > highest) b = {highest, grid.columns() - 1, Side::Right};
    const int last_column = grid.columns() - 1;
    GridPoint start{static_cast<int>(a.line - pushed), std::clamp(a.column, 0, last_column)};
    GridPoint end{static_cast<int>(b.line - pushed), std::clamp(b.column, 0, last_column)};

    switch (selection.type) {
        case SelectionType::Simple:
            // An anchor on the right half leaves its cell out, and past the last column the start
            // moves to the next line. The end mirrors this below.
            if (a.side == Side::Right) {
                if (++start.column > last_column) start = {start.line + 1, 0};
            }
            if (b.side == Side::Left) {
                if (--end.column < 0) end = {end.line - 1, last_column};
            }
            // A click without a drag ends here: both anchors on the left of column 5 give start 5
            // and end 4. It must precede the cell_at calls, because the steps above can leave the
            // grid by one line, and then end is before start.
            if (end < start) return std::nullopt;
            // Both ends widen to take in whole wide characters, so no half is selected alone.
            if (cell_at(grid, start).has(CellFlags::wide_spacer) && start.column > 0) --start.column;
            if (cell_at(grid, end).has(CellFlags::wide) && end.column < last_column) ++end.column;
            break;
        case SelectionType::Semantic:
            // The sides are ignored for words and lines, so a single click point already selects
            // something.
            start = word_edge(grid, start, previous_in_text);
            end = word_edge(grid, end, next_in_text);
            break;
        case SelectionType::Lines:
            start = {logical_line(grid, start.line).first, 0};
            end = {logical_line(grid, end.line).second, last_column};
            break;
    }
    return SelectionRange{start, end};
}

std::string range_text(const Grid& grid, SelectionRange range) {
    std::string out;
    for (int line = range.start.line; line <= range.end.line; ++line) {
        const Line& l = grid.line(line);
        const int first = line == range.start.line ? range.start.column : 0;
        const int last = line == range.end.line ? range.end.column : grid.columns() - 1;
        // The line counts as running on only if the range reaches its last column.
        const bool wraps = line + 1 < grid.rows() && grid.line(line + 1).continuation && last == grid.columns() - 1;
        std::string text;
        for (int column = first; column <= last; ++column) {
            const Cell& cell = l.cells[static_cast<std::size_t>(column)];
            if (cell.has(CellFlags::wide_spacer)) continue;
            append_utf8(text, shown_char(cell));
            if (cell.has(CellFlags::combining))
                for (char32_t mark : l.marks_at(static_cast<std::size_t>(column))) append_utf8(text, mark);
        }
        // Blanks at a wrap are part of the text and stay. Popping bytes is fine for UTF-8, where a
        // blank's byte value doesn't occur inside a longer sequence.
        if (!wraps) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        out += text;
        // No line break follows the last line, and a blank line in the middle still adds its own.
        if (line < range.end.line && !wraps) out += '\n';
    }
    return out;
}

}  // namespace skelvane::terminal
