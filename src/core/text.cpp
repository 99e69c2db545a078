#include "core/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace skelvane {
namespace {

// Decodes the character at `pos`, advancing it; a negative result marks an
// ill-formed sequence (overlong forms and surrogates included).
UChar32 next_char(std::string_view text, std::int32_t& pos) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), pos, static_cast<std::int32_t>(text.size()), c);
    return c;
}

bool is_space(UChar32 c) { return is_white_space(static_cast<char32_t>(c)); }

std::int32_t length_of(std::string_view text) { return static_cast<std::int32_t>(text.size()); }

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

constexpr std::string_view REPLACEMENT = "\uFFFD";

struct Sequence {
    std::size_t length = 1;  // of the well-formed sequence, or of the ill-formed one's longest valid prefix
    bool valid = true;
};

Sequence sequence_at(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return {};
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
        return {1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        bool in_range =
            i + k < text.size() && byte(i + k) >= (k == 1 ? low : 0x80) && byte(i + k) <= (k == 1 ? high : 0xBF);
        if (!in_range) return {k, false};
    }
    return {length};
}

// The character at `pos`: its byte length and whether it is white space.
// ASCII, nearly all of what is split here, never reaches ICU.
std::pair<std::size_t, bool> non_ascii_char_at(std::string_view text, std::size_t pos) {
    auto piece = text.substr(pos, 4);
    std::int32_t end = 0;
    bool space = is_space(next_char(piece, end));
    return {static_cast<std::size_t>(end), space};
}

inline std::pair<std::size_t, bool> char_at(std::string_view text, std::size_t pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) [[likely]]
        return {1, c == ' ' || (c >= '\t' && c <= '\r')};
    return non_ascii_char_at(text, pos);
}

// Where the run of ASCII bytes from `pos` ends, eight bytes at a time.
std::size_t skip_ascii(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    while (pos + 8 <= text.size()) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + pos, 8);
        if (block & kHighBits) break;
        pos += 8;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    return pos;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = skip_ascii(text, 0); i < text.size(); i = skip_ascii(text, i)) {
        auto sequence = sequence_at(text, i);
        if (!sequence.valid) return false;
        i += sequence.length;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t clean_from = 0;
    for (std::size_t i = skip_ascii(bytes, 0); i < bytes.size(); i = skip_ascii(bytes, i)) {
        auto sequence = sequence_at(bytes, i);
        if (!sequence.valid) {
            text.append(bytes.substr(clean_from, i - clean_from));
            text.append(REPLACEMENT);
            clean_from = i + sequence.length;
        }
        i += sequence.length;
    }
    text.append(bytes.substr(clean_from));
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    std::int32_t pos = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    std::int32_t first = end;
    std::int32_t last = 0;
    while (pos < end) {
        std::int32_t start = pos;
        if (!is_space(next_char(text, pos))) {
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
        if (is_space(next_char(text, pos))) return static_cast<std::size_t>(start);
    }
    return std::string_view::npos;
}

std::string_view next_word(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size()) {
        auto [length, space] = char_at(rest, start);
        if (!space) break;
        start += length;
    }
    std::size_t end = start;
    while (end < rest.size()) {
        auto [length, space] = char_at(rest, end);
        if (space) break;
        end += length;
    }
    auto word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

std::string visible_controls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            // U+2400 + c, and U+2421 for DEL.
            unsigned char last = c == 0x7F ? 0xA1 : static_cast<unsigned char>(0x80 + c);
            shown += "\xE2\x90";
            shown += static_cast<char>(last);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            shown += REPLACEMENT;
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

bool is_white_space(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)); }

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

char32_t code_point_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c = next_char(text, i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::string quoted_name(std::string_view name) {
    std::size_t head = 0;
    std::size_t chars = 0;
    for (; head < name.size() && chars < kQuotedChars; ++chars) head = next_char_offset(name, head);
    if (head == name.size()) return std::string(name);
    // The beginning and the end (a file's own name) in about equal parts.
    head = 0;
    for (std::size_t i = 0; i < kQuotedChars / 2; ++i) head = next_char_offset(name, head);
    std::size_t tail = name.size();
    for (std::size_t i = 0; i + 1 < kQuotedChars - kQuotedChars / 2; ++i) tail = previous_char_offset(name, tail);
    return std::string(name.substr(0, head)) + "…" + std::string(name.substr(tail));
}

std::string unicode_upper(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length_of(text)))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace skelvane
