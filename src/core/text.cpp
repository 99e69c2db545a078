#include "core/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace skelvane {
namespace {

// Decodes the character at `pos`, advancing it; a negative result marks an
// ill-formed sequence (overlong forms and surrogates included).
UChar32 next_char(std::string_view text, std::int32_t& pos) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), pos, static_cast<std::int32_t>(text.size()), c);
    return c;
}

std::int32_t length_of(std::string_view text) { return static_cast<std::int32_t>(text.size()); }

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

bool is_white_space(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        if (byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    std::int32_t pos = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    std::int32_t first = end;
    std::int32_t last = 0;
    while (pos < end) {
        std::int32_t start = pos;
        UChar32 c = next_char(text, pos);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) {
            if (first == end) first = start;
            last = pos;
        }
    }
    if (first >= last) return {};
    return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
}

bool contains_white_space(std::string_view text) { return find_white_space(text) != std::string_view::npos; }

std::size_t find_white_space(std::string_view text) {
    std::int32_t pos = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (pos < end) {
        std::int32_t start = pos;
        UChar32 c = next_char(text, pos);
        if (c >= 0 && is_white_space(static_cast<char32_t>(c))) return static_cast<std::size_t>(start);
    }
    return std::string_view::npos;
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::int32_t pos = 0;
    while (pos < length_of(text)) {
        std::int32_t start = pos;
        if (next_char(text, pos) < 0)
            out += "\uFFFD";
        else
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(pos - start)));
    }
    return out;
}

std::size_t next_char_offset(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    auto i = static_cast<std::int32_t>(pos);
    U8_FWD_1(bytes_of(text), i, length_of(text));
    return static_cast<std::size_t>(i);
}

std::size_t previous_char_offset(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    auto i = static_cast<std::int32_t>(std::min(pos, text.size()));
    U8_BACK_1(bytes_of(text), 0, i);
    return static_cast<std::size_t>(i);
}

char32_t char_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c = next_char(text, i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

namespace {

enum class Case { Lower, Upper };

std::string map_case(std::string_view text, Case which) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length_of(text)));
    if (which == Case::Lower)
        s.toLower(icu::Locale::getRoot());
    else
        s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string unicode_lower(std::string_view text) { return map_case(text, Case::Lower); }
std::string unicode_upper(std::string_view text) { return map_case(text, Case::Upper); }

}  // namespace skelvane
