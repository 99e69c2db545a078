#pragma once
// The colour a terminal cell is painted in: the application's choice, the
// entries it changed in the colour table, else the theme.
#include "style/themes.hpp"
#include "terminal/cell.hpp"
#include "terminal/color_table.hpp"
#include "ui/style/color.hpp"

namespace skelvane::ui {

enum class CellRole : bool { Foreground, Background };

// Opaque. With `bold`, a foreground of ANSI colours 0 to 7 takes the bright
// variant 8 to 15.
Rgba cell_color(terminal::Color color, CellRole role, const terminal::ColorTable& table, const style::Theme& theme,
                bool bold);

}  // namespace skelvane::ui
