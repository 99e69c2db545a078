/*
 * Converts between UTF-8 bytes and code points and finds where UTF-8 text can be cut. Cleaning
 * decodes the text, drops controls if asked and encodes the rest again, so what comes out is well
 * formed.
 */
#include "terminal/utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace skelvane::terminal {

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replaced here, they cannot reach the
    // shifts below.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // The macro moves i past what it read and gives a negative c for an ill-formed sequence,
        // hence no step in the loop header.
        U8_NEXT(bytes, i, length, c);
        out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
    }
    return out;
}

std::string clean_utf8(std::string_view text, bool strip_controls) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decode_utf8(text)) {
        if (strip_controls && (c < 0x20 || (c >= 0x7F && c < 0xA0))) continue;
        append_utf8(out, c);
    }
    return out;
}

std::size_t utf8_prefix_length(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    // Back over the continuation bytes of the character cut there (three
    // at most: more are not one character).
    std::size_t end = limit;
    while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // In "a€" (61 E2 82 AC) with limit 2, the loop steps from 82 back to E2 and the result is 1.
    // If three steps still end on a continuation byte, the cut stays at the limit.
    return (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ? limit : end;
}

}  // namespace skelvane::terminal
