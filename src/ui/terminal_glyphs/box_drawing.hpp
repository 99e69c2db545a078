#pragma once
// Box drawing (U+2500 to U+257F) and block elements (U+2580 to U+259F)
// drawn as rectangles and strokes that reach the cell's edges exactly, so
// that lines and blocks join across cells at every size and zoom. Line
// positions are snapped to whole pixels; outer edges are the cell's own.
#include <imgui.h>

namespace skelvane::ui {

bool is_drawn_as_geometry(char32_t character);

// Draws `character` into the cell [min, min + size) (points) in `colour`;
// `pixels_per_point` is the framebuffer's scale, for snapping.
void draw_geometry_glyph(ImDrawList& painter, char32_t character, ImVec2 min, ImVec2 size, ImU32 colour,
                         float pixels_per_point);

}  // namespace skelvane::ui
