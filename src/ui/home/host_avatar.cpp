/*
 * Derives an avatar's colour index and initials from the label alone, so equal labels get equal
 * avatars.
 */
#include "ui/home/host_avatar.hpp"

#include <cstdint>

#include "core/text.hpp"

namespace skelvane::ui::home {
namespace {

bool is_separator(char32_t c) { return c == '-' || c == '.' || c == '_' || is_white_space(c); }

}  // namespace

std::size_t avatar_colour_index(std::string_view label) {
    std::uint32_t hash = 5381;
    // The cast keeps bytes above 127 from being sign-extended. For "a": 5381 * 33 = 177573, XOR 97
    // = 177604, and 177604 % 6 = 4.
    for (char byte : label) hash = (hash * 33u) ^ static_cast<std::uint8_t>(byte);
    return hash % 6u;
}

std::string host_initials(std::string_view label) {
    // Broken UTF-8 is replaced first, so the loop steps over whole characters.
    const std::string text = is_valid_utf8(label) ? std::string(label) : decode_utf8_lossy(label);
    std::string initials;
    int pieces = 0;
    bool in_piece = false;
    // "web-01.prod" gives "W0": the loop stops once the second piece has begun.
    for (std::size_t pos = 0; pos < text.size() && pieces < 2;) {
        const std::size_t next = next_char_offset(text, pos);
        if (is_separator(code_point_at(text, pos))) {
            in_piece = false;
        } else if (!in_piece) {
            in_piece = true;
            ++pieces;
            initials += unicode_upper(std::string_view(text).substr(pos, next - pos));
        }
        pos = next;
    }
    return initials.empty() ? "?" : initials;
}

}  // namespace skelvane::ui::home
