#pragma once
// Case-insensitive search for literal text over a grid and its history,
// with PCRE2 over the cells' code points.
#include <optional>
#include <string_view>

#include "terminal/grid.hpp"
#include "terminal/selection.hpp"

namespace skelvane::terminal {

// The first match at or after `origin` (forward) or the last one that
// starts at or before it (backward), wrapping around the buffer once.
// Matches run across wrapped lines, never across a line break. Nothing
// for an empty text, a text PCRE2 cannot compile, or no match.
std::optional<SelectionRange> search_grid(const Grid& grid, std::string_view text, GridPoint origin, bool backward);

}  // namespace skelvane::terminal
