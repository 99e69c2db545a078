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

// The label of a tab being dragged, which is painted in the accent at 60 %
// over the bar: whichever of white, the accent's text colour and the text
// colour reads best on it.
inline Rgba dragged_tab_label(const UiPalette& p) {
    const Rgba fill = mix(tab_bar_fill(p), p.accent, 0.6f);
    Rgba best = white();
    for (Rgba candidate : {p.accent_text, p.text})
        if (contrast_ratio(candidate, fill) > contrast_ratio(best, fill)) best = candidate;
    return best;
}

}  // namespace skelvane::ui::app
