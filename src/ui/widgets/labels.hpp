#pragma once
// Small marks and labels: status dots, badges, section headings and the
// frame of a host card.
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/frame.hpp"
#include "ui/widgets/response.hpp"

namespace skelvane::ui {

void status_dot(Rgba color);
Response pill_label(std::string_view text, Rgba color);
void section_heading(std::string_view text);
// The host card's frame for hover amount t.
FrameStyle lerp_card_colors(const UiPalette& p, float t);

}  // namespace skelvane::ui
