#pragma once
// Text in a chosen font and size, and the text styles of the theme.
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/fonts/font_selection.hpp"
#include "ui/style/color.hpp"
#include "ui/widgets/response.hpp"

namespace skelvane::ui {

inline FontSelection heading_font() { return title_font(22.0f); }
inline FontSelection body_font() { return font_of(FontFamily::Proportional, 14.0f); }
inline FontSelection button_font() { return font_of(FontFamily::Proportional, 14.0f); }
inline FontSelection small_font() { return font_of(FontFamily::Proportional, 12.0f); }
inline FontSelection monospace_font() { return font_of(FontFamily::Monospace, 13.0f); }

ImVec2 text_size(FontSelection font, std::string_view text, float wrap_width = 0.0f);
void draw_text(ImDrawList& painter, FontSelection font, ImVec2 top_left, Rgba color, std::string_view text,
               float wrap_width = 0.0f);
void draw_text_centered(ImDrawList& painter, FontSelection font, ImVec2 center, Rgba color, std::string_view text);

// The text whole when it is at most `max_width` wide, else its longest
// prefix that fits with "…" after it. `text` is valid UTF-8.
// Byte length of the longest prefix of `text` (whole characters) that, with
// `suffix` after it, is no wider than `max_width`.
std::size_t fitting_prefix(FontSelection font, std::string_view text, float max_width, std::string_view suffix = {});
std::string elide(FontSelection font, std::string_view text, float max_width);

// A text from a file or a peer made fit for one line of a label: ill-formed
// UTF-8 replaced, line breaks and other controls shown as visible marks.
std::string one_line(std::string_view text);

// A one-line label item at the cursor.
Response label(std::string_view text, FontSelection font, Rgba color);
// A label item wrapped at `wrap_width` points; 0 wraps at the width left in
// the row.
Response wrapped_label(std::string_view text, FontSelection font, Rgba color, float wrap_width = 0.0f);
// A one-line label in a row of widgets `row_height` points high: it takes
// the row's whole height and draws the text centred in it, so the widgets
// placed after it on the same line stand level with it.
Response row_label(std::string_view text, FontSelection font, Rgba color, float row_height);

// From the top of a line of text to its baseline, in points.
float text_ascent(FontSelection font);

// Vertical space on top of the usual spacing between items.
void add_space(float points);

}  // namespace skelvane::ui
