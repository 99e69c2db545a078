#pragma once
// Selections over a grid and their text. A selection is anchored to lines
// by their number since the grid began, so it stays on its text while
// output scrolls the screen.
#include <cstdint>
#include <optional>
#include <string>

#include "terminal/grid.hpp"

namespace skelvane::terminal {

enum class SelectionType : std::uint8_t {
    Simple,    // cell by cell
    Semantic,  // whole words
    Lines,     // whole lines, wrapped ones as one
};
// Which half of a cell the pointer is on: a simple selection takes a cell
// only when it reaches past the cell's edge.
enum class Side : std::uint8_t { Left, Right };

// Selected cells from `start` to `end`, both included, in reading order.
struct SelectionRange {
    GridPoint start;
    GridPoint end;
    bool contains(GridPoint p) const { return start <= p && p <= end; }
    bool operator==(const SelectionRange&) const = default;
};

struct Selection {
    struct Anchor {
        std::int64_t line = 0;  // grid line + lines pushed into history so far
        int column = 0;
        Side side = Side::Left;
    };
    SelectionType type = SelectionType::Simple;
    Anchor start;
    Anchor end;

    static Anchor anchor(const Grid& grid, GridPoint point, Side side) {
        return {static_cast<std::int64_t>(grid.lines_pushed()) + point.line, point.column, side};
    }
};

// The cells a selection covers on the grid as it is now; nothing when they
// left the history or the selection covers no cell.
std::optional<SelectionRange> selection_range(const Grid& grid, const Selection& selection);
// UTF-8; trailing blanks of each line dropped, lines joined with "\n"
// except where the text wrapped.
std::string range_text(const Grid& grid, SelectionRange range);

// The first and last line of the wrapped text that `line` belongs to.
std::pair<int, int> logical_line(const Grid& grid, int line);

}  // namespace skelvane::terminal
