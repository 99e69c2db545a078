#pragma once
// The characters typed since the last frame.
#include <string>

namespace skelvane::ui {

// Takes the toolkit's queue of typed characters (leaving it empty) as UTF-8.
// Control characters are left out: their keys arrive as key presses.
std::string take_typed_text();

}  // namespace skelvane::ui
