/*
 * Resolves a cell's colour in order of precedence. Direct RGB values are used as they are; default
 * and indexed colours look in the colour table first, then fall back to the theme, or for indices
 * from 16 up to a computed palette value.
 */
#include "ui/session/cell_color.hpp"

namespace skelvane::ui {

namespace {

Rgba from_table(const std::optional<terminal::Rgb>& entry, Rgba fallback) {
    return entry ? rgb(entry->r, entry->g, entry->b) : fallback;
}

// The 6 x 6 x 6 cube from 16 and the grey ramp from 232.
Rgba xterm_color(std::uint8_t index) {
    if (index >= 232) {
        // Runs from 8 at index 232 to 238 at index 255, so it fits in a byte.
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return rgb(grey, grey, grey);
    }
    static constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    // The index must be at least 16 here. For example, 110 gives 94, whose base 6 digits 2, 3, 4
    // select 135, 175, 215.
    const int i = index - 16;
    return rgb(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
}

}  // namespace

Rgba cell_color(terminal::Color color, CellRole role, const terminal::ColorTable& table, const style::Theme& theme,
                bool bold) {
    switch (color.kind()) {
        case terminal::ColorKind::Default:
            return role == CellRole::Foreground ? from_table(table.foreground, rgb_hex(theme.terminal_foreground))
                                                : from_table(table.background, rgb_hex(theme.terminal_background));
        case terminal::ColorKind::Rgb: return rgb(color.red(), color.green(), color.blue());
        case terminal::ColorKind::Indexed: break;
    }
    std::uint8_t index = color.index();
    if (index < 16) {
        // Shifted before the lookup, so bold colour 1 uses entry 9 in both the table and the
        // theme.
        if (bold && index < 8 && role == CellRole::Foreground) index += 8;
        return from_table(table.indexed[index], rgb_hex(theme.ansi[index]));
    }
    return from_table(table.indexed[index], xterm_color(index));
}

}  // namespace skelvane::ui
