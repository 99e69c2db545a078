#include "terminal/cell.hpp"

#include <algorithm>

namespace skelvane::terminal {

namespace {
auto mark_at(auto& marks, std::size_t column) {
    return std::lower_bound(marks.begin(), marks.end(), column,
                            [](const CombiningMarks& m, std::size_t c) { return m.column < c; });
}
}  // namespace

std::u32string_view Line::marks_at(std::size_t column) const {
    auto it = mark_at(marks, column);
    if (it == marks.end() || it->column != column) return {};
    return it->marks;
}

void Line::set_marks(std::size_t column, std::u32string_view chars) {
    auto it = mark_at(marks, column);
    if (chars.empty()) {
        if (it != marks.end() && it->column == column) marks.erase(it);
        if (column < cells.size()) cells[column].flags &= ~CellFlags::combining;
        return;
    }
    if (it != marks.end() && it->column == column) {
        it->marks.assign(chars);
    } else {
        marks.insert(it, CombiningMarks{static_cast<std::uint16_t>(column), std::u32string(chars)});
    }
    if (column < cells.size()) cells[column].flags |= CellFlags::combining;
}

void Line::clear_marks(std::size_t first, std::size_t last) {
    if (marks.empty()) return;
    auto begin = mark_at(marks, first);
    auto end = mark_at(marks, last);
    marks.erase(begin, end);
}

void Line::fill(std::size_t first, std::size_t last, const Cell& blank) {
    last = std::min(last, cells.size());
    if (first >= last) return;
    std::fill(cells.begin() + first, cells.begin() + last, blank);
    touch(last);
    clear_marks(first, last);
}

void Line::reset(std::size_t columns, const Cell& blank) {
    const bool plain = blank == Cell{};
    if (plain && cells.size() == columns)
        std::fill(cells.begin(), cells.begin() + static_cast<long>(std::min<std::size_t>(written, columns)), blank);
    else
        cells.assign(columns, blank);
    written = plain ? 0 : UINT32_MAX;
    marks.clear();
    continuation = false;
}

std::size_t Line::content_length() const {
    std::size_t n = cells.size();
    while (n > 0 && cells[n - 1].is_blank()) --n;
    return n;
}

}  // namespace skelvane::terminal
