#pragma once
// Colours of a window's frame derived from the interface palette.
#include "ui/style/color.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui::app {

// The panel mixed toward the text: 12 % on dark themes, 14 % on light ones.
inline Rgba border_colour(const UiPalette& p) { return mix(p.panel, p.text, p.dark ? 0.12f : 0.14f); }

// The tab bar: the panel darkened by 18 % on dark themes, 3 % on light ones.
inline Rgba tab_bar_fill(const UiPalette& p) {
    const float f = p.dark ? 0.82f : 0.97f;
    return {static_cast<std::uint8_t>(p.panel.r * f), static_cast<std::uint8_t>(p.panel.g * f),
            static_cast<std::uint8_t>(p.panel.b * f), 255};
}

}  // namespace skelvane::ui::app
