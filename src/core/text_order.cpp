#include "core/text_order.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace skelvane {
namespace {

// The lower-case mapping of one character: at most a few code points.
struct Lowered {
    std::array<UChar32, 4> points{};
    int size = 0;
};

Lowered icu_lower_char(UChar32 c) {
    Lowered out;
    UChar source[2] = {};
    int32_t length = 0;
    UBool error = false;
    U16_APPEND(source, length, 2, c, error);
    UChar mapped[8];
    UErrorCode status = U_ZERO_ERROR;
    int32_t mapped_length = u_strToLower(mapped, 8, source, length, "", &status);
    if (error || U_FAILURE(status) || mapped_length > 8) {
        out.points[0] = c;
        out.size = 1;
        return out;
    }
    for (int32_t i = 0; i < mapped_length && out.size < static_cast<int>(out.points.size());) {
        UChar32 point;
        U16_NEXT(mapped, i, mapped_length, point);
        out.points[static_cast<std::size_t>(out.size++)] = point;
    }
    return out;
}

Lowered lower_char(UChar32 c) {
    if (c < 0x80) {
        Lowered out;
        out.points[0] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        out.size = 1;
        return out;
    }
    // The characters of two UTF-8 bytes (Latin, Greek, Cyrillic, Hebrew,
    // Arabic...) are mapped once: an ICU call each would dominate sorting
    // long lists of such names.
    static constexpr UChar32 kTabled = 0x800;
    if (c < kTabled) {
        static const auto table = [] {
            std::vector<Lowered> mapped(kTabled);
            for (UChar32 t = 0x80; t < kTabled; ++t) mapped[static_cast<std::size_t>(t)] = icu_lower_char(t);
            return mapped;
        }();
        return table[static_cast<std::size_t>(c)];
    }
    return icu_lower_char(c);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decodes the character at `pos` and advances; an ill-formed byte counts as
// a character of its own above every code point, so such names still order.
UChar32 next_char(std::string_view text, std::size_t& pos) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto at = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(bytes, at, static_cast<int32_t>(text.size()), c);
    if (c < 0) {
        c = 0x110000 + bytes[pos];
        at = static_cast<int32_t>(pos + 1);
    }
    pos = static_cast<std::size_t>(at);
    return c;
}

// The run of ASCII digits at `pos` without its leading zeros; advances past it.
std::string_view digit_run(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    auto run = text.substr(start, pos - start);
    const auto first = run.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : run.substr(first);
}

}  // namespace

std::string lower_full(std::string_view text) {
    std::string out;
    // The common case, and the same mapping: only A-Z change.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        return out;
    }
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::strong_ordering compare_lowered(std::string_view a, std::string_view b) {
    const auto la = lower_full(a);
    const auto lb = lower_full(b);
    return std::string_view(la) <=> std::string_view(lb);
}

std::weak_ordering natural_cmp(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        if (j >= b.size()) return i >= a.size() ? std::weak_ordering::equivalent : std::weak_ordering::greater;
        if (i >= a.size()) return std::weak_ordering::less;
        if (is_digit(a[i]) && is_digit(b[j])) {
            const auto run_a = digit_run(a, i);
            const auto run_b = digit_run(b, j);
            if (run_a.size() != run_b.size()) return run_a.size() <=> run_b.size();
            if (auto order = run_a <=> run_b; order != 0) return order;
            continue;
        }
        const UChar32 ca = next_char(a, i);
        const UChar32 cb = next_char(b, j);
        if (ca == cb) continue;
        const Lowered la = lower_char(ca);
        const Lowered lb = lower_char(cb);
        for (int k = 0; k < la.size || k < lb.size; ++k) {
            if (k >= la.size) return std::weak_ordering::less;
            if (k >= lb.size) return std::weak_ordering::greater;
            const auto pa = la.points[static_cast<std::size_t>(k)];
            const auto pb = lb.points[static_cast<std::size_t>(k)];
            if (pa != pb) return pa <=> pb;
        }
    }
}

namespace {

// A code point as three bytes, most significant first: byte order is code
// point order (ill-formed bytes stand above U+10FFFF and still fit).
void put_point(std::string& out, UChar32 point) {
    const auto p = static_cast<std::uint32_t>(point);
    out += static_cast<char>(p >> 16);
    out += static_cast<char>((p >> 8) & 0xFF);
    out += static_cast<char>(p & 0xFF);
}

}  // namespace

NaturalKey natural_key(std::string_view name) {
    NaturalKey key;
    key.bytes.reserve(name.size() * 3);
    for (std::size_t i = 0; i < name.size();) {
        if (is_digit(name[i])) {
            // A run of digits: '0' (which no other character maps to, and
            // which compares with them as every digit does), the length of
            // the run without its leading zeros, then its digits, so that
            // the shorter number is less and equal lengths compare digits.
            const std::string_view run = digit_run(name, i);
            put_point(key.bytes, '0');
            const auto length = static_cast<std::uint32_t>(run.size());
            for (int shift = 24; shift >= 0; shift -= 8) key.bytes += static_cast<char>((length >> shift) & 0xFF);
            key.bytes += run;
            continue;
        }
        const Lowered lowered = lower_char(next_char(name, i));
        if (lowered.size != 1) key.exact = false;
        for (int k = 0; k < lowered.size; ++k) put_point(key.bytes, lowered.points[static_cast<std::size_t>(k)]);
    }
    return key;
}

std::weak_ordering natural_cmp(const NaturalKey& a, const NaturalKey& b) { return a.bytes <=> b.bytes; }

}  // namespace skelvane
