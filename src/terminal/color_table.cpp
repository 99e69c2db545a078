#include "terminal/color_table.hpp"

#include <charconv>
#include <vector>

namespace skelvane::terminal {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A component of 1 to 4 hex digits scaled to 8 bits, as X11 does.
std::optional<std::uint8_t> component(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    const unsigned max = (1u << (4 * digits.size())) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Rgb> parse_color_spec(std::string_view spec) {
    std::string_view parts[3];
    if (spec.starts_with("rgb:")) {
        auto fields = split(spec.substr(4), '/');
        if (fields.size() != 3) return std::nullopt;
        for (int i = 0; i < 3; ++i) parts[i] = fields[static_cast<std::size_t>(i)];
    } else if (spec.starts_with('#')) {
        spec.remove_prefix(1);
        if (spec.empty() || spec.size() % 3 != 0) return std::nullopt;
        const auto n = spec.size() / 3;
        for (std::size_t i = 0; i < 3; ++i) parts[i] = spec.substr(i * n, n);
    } else {
        return std::nullopt;
    }
    auto r = component(parts[0]), g = component(parts[1]), b = component(parts[2]);
    if (!r || !g || !b) return std::nullopt;
    return Rgb{*r, *g, *b};
}

void apply_color_command(ColorTable& table, int command, std::string_view text) {
    auto fields = split(text, ';');
    switch (command) {
        case 4:  // pairs of index and colour
            for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
                auto index = number(fields[i]);
                if (!index || *index < 0 || *index > 255) continue;
                if (auto rgb = parse_color_spec(fields[i + 1])) table.indexed[static_cast<std::size_t>(*index)] = rgb;
            }
            break;
        case 10:
        case 11:
        case 12: {
            // Each further colour sets the next of foreground, background, cursor.
            std::optional<Rgb>* targets[] = {&table.foreground, &table.background, &table.cursor};
            for (std::size_t i = 0; i < fields.size() && command - 10 + i < 3; ++i)
                if (auto rgb = parse_color_spec(fields[i])) *targets[command - 10 + i] = rgb;
            break;
        }
        case 104:
            if (text.empty()) {
                table.indexed.fill(std::nullopt);
                break;
            }
            for (auto field : fields)
                if (auto index = number(field); index && *index >= 0 && *index <= 255)
                    table.indexed[static_cast<std::size_t>(*index)].reset();
            break;
        case 110: table.foreground.reset(); break;
        case 111: table.background.reset(); break;
        case 112: table.cursor.reset(); break;
        default: break;
    }
}

}  // namespace skelvane::terminal
