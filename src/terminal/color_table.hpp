#pragma once
// The colours an application set with OSC 4, 10, 11 and 12: entries of the
// 256-colour table and the default foreground, background and cursor
// colours. An entry that was never set (or was reset) is absent and the
// view uses its theme's colour.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skelvane::terminal {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct ColorTable {
    std::array<std::optional<Rgb>, 256> indexed;
    std::optional<Rgb> foreground;
    std::optional<Rgb> background;
    std::optional<Rgb> cursor;

    bool operator==(const ColorTable&) const = default;
};

// X11 colour specifications as xterm takes them: "rgb:R/G/B" with one to
// four hex digits a component, and "#RGB" with one to four digits a
// component.
std::optional<Rgb> parse_color_spec(std::string_view spec);

// One OSC colour command with the text after its number and ';'. Queries
// ("?") are not answered; unknown names are ignored.
void apply_color_command(ColorTable& table, int command, std::string_view text);

}  // namespace skelvane::terminal
