/*
 * Scrolls a ring of lines by doing as little moving as the case allows. A full-screen scroll
 * appends a line while the history has room and afterwards overwrites the oldest one; a region of
 * full rows reorders whole lines; a rectangle copies or shifts single cells. Callers count rows
 * from the top of the screen, and the code adds `history_size()` to get a logical ring index, so a
 * value taken before a push may be out of date after it. Edits inside a line check both edges, so
 * that half a wide character is not left behind.
 */
#include "terminal/grid.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace skelvane::terminal {

namespace {
Cell orphan_blank(const Cell& c) { return Cell{.ch = 0, .fg = {}, .bg = c.bg, .flags = 0}; }

// Blanks both halves of a wide character that lies across the boundary,
// before the columns on one side of it change.
void blank_split_wide_pair(Line& line, std::size_t boundary) {
    auto& cells = line.cells;
    if (boundary == 0 || boundary >= cells.size()) return;
    // Acts only on an intact pair; a half that already stands alone is the business of
    // repair_wide_pair.
    if (!cells[boundary - 1].has(CellFlags::wide) || !cells[boundary].has(CellFlags::wide_spacer)) return;
    cells[boundary - 1] = orphan_blank(cells[boundary - 1]);
    cells[boundary] = orphan_blank(cells[boundary]);
    line.clear_marks(boundary - 1, boundary);
}
}  // namespace

void repair_wide_pair(Line& line, std::size_t boundary) {
    auto& cells = line.cells;
    // A boundary equal to the line's size is valid: in a line cut to 80 columns, boundary 80 finds
    // a wide character in column 79 that has lost its spacer.
    if (cells.empty() || boundary > cells.size()) return;
    if (boundary > 0) {
        Cell& left = cells[boundary - 1];
        bool right_is_spacer = boundary < cells.size() && cells[boundary].has(CellFlags::wide_spacer);
        if (left.has(CellFlags::wide) && !right_is_spacer) {
            left = orphan_blank(left);
            line.clear_marks(boundary - 1, boundary);
        }
    }
    if (boundary < cells.size()) {
        Cell& right = cells[boundary];
        bool left_is_wide = boundary > 0 && cells[boundary - 1].has(CellFlags::wide);
        if (right.has(CellFlags::wide_spacer) && !left_is_wide) right = orphan_blank(right);
    }
}

Grid::Grid(int columns, int rows, std::size_t history_limit) : limit_(history_limit), columns_(columns), rows_(rows) {
    ring_.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) ring_.push_back(blank_line(Cell{}));
    // The ring starts with exactly the screen's lines, so `history_size()` is 0.
    count_ = ring_.size();
}

Line Grid::blank_line(const Cell& blank) const {
    Line line;
    line.reset(static_cast<std::size_t>(columns_), blank);
    return line;
}

void Grid::linearize() {
    if (start_ == 0) return;
    std::rotate(ring_.begin(), ring_.begin() + static_cast<long>(start_), ring_.end());
    start_ = 0;
}

// Raising the limit only stores it, and push_line then grows the ring. Lowering it from 500 held
// lines to 200 erases the 300 oldest, which linearize has brought to the front.
void Grid::set_history_limit(std::size_t lines) {
    limit_ = lines;
    if (history_size() <= limit_) return;
    linearize();
    auto drop = history_size() - limit_;
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<long>(drop));
    count_ = ring_.size();
    display_offset_ = std::min(display_offset_, static_cast<int>(history_size()));
}

void Grid::clear_history() {
    // set_history_limit overwrites `limit_`, so the old value is put back afterwards. `pushed_`
    // stays, as it also counts dropped lines.
    auto limit = limit_;
    set_history_limit(0);
    limit_ = limit;
    display_offset_ = 0;
}

void Grid::scroll_display(int lines) {
    long offset = static_cast<long>(display_offset_) + lines;
    display_offset_ = static_cast<int>(std::clamp<long>(offset, 0, static_cast<long>(history_size())));
}

void Grid::push_line(const Cell& blank) {
    if (history_size() < limit_) {
        // push_back appends at the physical end, which is the logical end only when `start_` is 0.
        linearize();
        ring_.push_back(blank_line(blank));
        count_ = ring_.size();
    } else {
        // The oldest line (or, without history, the top screen line) is
        // dropped and reused as the new bottom line.
        Line& reused = ring_[start_];
        start_ = start_ + 1 == ring_.size() ? 0 : start_ + 1;
        reused.reset(static_cast<std::size_t>(columns_), blank);
    }
    ++pushed_;
    // A view scrolled back keeps showing the same text, until that text is dropped from a full
    // history.
    if (display_offset_ > 0) display_offset_ = std::min(display_offset_ + 1, static_cast<int>(history_size()));
}

// Takes logical indices, since the range may wrap past the ring's physical end. With first 2,
// middle 3 and last 6 the new order is 3, 4, 5, 2.
void Grid::rotate(std::size_t first, std::size_t middle, std::size_t last) {
    if (first == middle || middle == last) return;
    // Lines are moved, not copied: each move is a few pointers.
    std::vector<Line> order;
    order.reserve(last - first);
    for (std::size_t i = middle; i < last; ++i) order.push_back(std::move(at(i)));
    for (std::size_t i = first; i < middle; ++i) order.push_back(std::move(at(i)));
    for (std::size_t i = first; i < last; ++i) at(i) = std::move(order[i - first]);
}

void Grid::scroll_up(int top, int bottom, int n, const Cell& blank) {
    n = std::min(n, bottom - top);
    if (n <= 0) return;
    const std::size_t base = history_size();
    if (top == 0 && limit_ > 0) {
        for (int i = 0; i < n; ++i) {
            push_line(blank);
            // Rows below the region stay where they are: the new blank line
            // goes to the region's last row.
            if (bottom < rows_) {
                // Read again after each push, which may have made the history longer. With 24 rows
                // and `bottom` 20, the push leaves the blank line in row 23 and old rows 20 to 23
                // one row too high; the rotation puts the blank in row 19 and moves them back
                // down.
                const std::size_t b = history_size();
                rotate(b + static_cast<std::size_t>(bottom) - 1, b + static_cast<std::size_t>(rows_) - 1,
                       b + static_cast<std::size_t>(rows_));
            }
        }
        return;
    }
    if (top == 0 && bottom == rows_) {
        // No history: the top lines are reused at the bottom.
        for (int i = 0; i < n; ++i) push_line(blank);
        // push_line counted these lines, but without history none of them entered it.
        pushed_ -= static_cast<std::uint64_t>(n);
        return;
    }
    const std::size_t first = base + static_cast<std::size_t>(top);
    const std::size_t last = base + static_cast<std::size_t>(bottom);
    // The n lines leaving at the top wrap round to the region's end and are cleared there. When n
    // is the whole height, the rotation does nothing and every line is cleared.
    rotate(first, first + static_cast<std::size_t>(n), last);
    for (std::size_t i = last - static_cast<std::size_t>(n); i < last; ++i)
        at(i).reset(static_cast<std::size_t>(columns_), blank);
}

void Grid::scroll_down(int top, int bottom, int n, const Cell& blank) {
    n = std::min(n, bottom - top);
    if (n <= 0) return;
    const std::size_t base = history_size();
    const std::size_t first = base + static_cast<std::size_t>(top);
    const std::size_t last = base + static_cast<std::size_t>(bottom);
    // The region's last n lines come round to its top to be cleared; the history is neither read
    // nor changed.
    rotate(first, last - static_cast<std::size_t>(n), last);
    for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i)
        at(i).reset(static_cast<std::size_t>(columns_), blank);
}

namespace {
// Moves the cells [left, right) of a line by `by` columns within that range.
void shift_cells(Line& line, int left, int right, int by, const Cell& blank) {
    auto& cells = line.cells;
    const int width = right - left;
    if (by == 0 || width <= 0) return;
    // A wide character across the edge where cells are inserted or deleted
    // would lose one half: it goes whole.
    blank_split_wide_pair(line, static_cast<std::size_t>(left));
    const auto begin = cells.begin() + left;
    const auto end = cells.begin() + right;
    // No cell survives such a shift, and `begin + by` or `end + by` would fall outside the range.
    if (std::abs(by) >= width) {
        line.fill(static_cast<std::size_t>(left), static_cast<std::size_t>(right), blank);
        repair_wide_pair(line, static_cast<std::size_t>(left));
        repair_wide_pair(line, static_cast<std::size_t>(right));
        return;
    }
    line.touch(static_cast<std::size_t>(right));
    // Marks are stored apart from the cells, so they are saved, cleared and set again at their new
    // columns; those whose cell left the range are dropped.
    std::vector<CombiningMarks> moved;
    for (auto& m : line.marks)
        if (m.column >= left && m.column < right) moved.push_back(m);
    line.clear_marks(static_cast<std::size_t>(left), static_cast<std::size_t>(right));
    if (by > 0) {  // towards the left: the cells at `left` are lost
        std::move(begin + by, end, begin);
        std::fill(end - by, end, blank);
    } else {
        // `by` is negative here. With range [4, 10) and -2, cells 4 to 7 go to 6 to 9, last one
        // first because the ranges overlap, and columns 4 and 5 become blank.
        std::move_backward(begin, end + by, end);
        std::fill(begin, begin - by, blank);
    }
    for (auto& m : moved) {
        int column = m.column - by;
        if (column >= left && column < right) line.set_marks(static_cast<std::size_t>(column), m.marks);
    }
    // A wide character may have been cut at either end of the range.
    repair_wide_pair(line, static_cast<std::size_t>(left));
    repair_wide_pair(line, static_cast<std::size_t>(right));
}
}  // namespace

void Grid::scroll_rect(int top, int bottom, int left, int right, int down, int right_by, const Cell& blank) {
    const auto l = static_cast<std::size_t>(left);
    const auto r = static_cast<std::size_t>(right);
    // Row `row` takes the cells of row `row + down`, or blanks past the edge.
    auto take = [&](int row) {
        Line& dst = screen_line(row);
        // Pairs across the edges go before the copy, so an outer half cannot be joined to a copied
        // cell; the repairs below catch pairs the copy itself cut.
        blank_split_wide_pair(dst, l);
        blank_split_wide_pair(dst, r);
        if (row + down >= top && row + down < bottom) {
            const Line& src = screen_line(row + down);
            std::copy(src.cells.begin() + left, src.cells.begin() + right, dst.cells.begin() + left);
            dst.touch(r);
            dst.clear_marks(l, r);
            for (auto& m : src.marks)
                if (m.column >= left && m.column < right) dst.set_marks(m.column, m.marks);
        } else {
            dst.fill(l, r, blank);
        }
        repair_wide_pair(dst, l);
        repair_wide_pair(dst, r);
    };
    // The row order keeps each source row intact until it is read: with `down` 1, row 3 takes row
    // 4 before row 4 takes row 5. A negative `down` needs the reverse.
    if (down > 0)
        for (int row = top; row < bottom; ++row) take(row);
    else if (down < 0)
        for (int row = bottom - 1; row >= top; --row) take(row);
    // Runs after the vertical step, on the rows as that step left them.
    if (right_by != 0)
        for (int row = top; row < bottom; ++row) shift_cells(screen_line(row), left, right, right_by, blank);
}

std::size_t Grid::memory_bytes() const {
    // Capacities are counted rather than sizes, so reserved but unused space is included.
    std::size_t bytes = ring_.capacity() * sizeof(Line);
    for (const auto& line : ring_) {
        bytes += line.cells.capacity() * sizeof(Cell) + line.marks.capacity() * sizeof(CombiningMarks);
        for (const auto& m : line.marks) bytes += m.marks.capacity() * sizeof(char32_t);
    }
    return bytes;
}

}  // namespace skelvane::terminal
