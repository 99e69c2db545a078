#pragma once
// UTF-8 checks and Unicode white space, shared by the readers, writers and
// labels that handle user text.
#include <cstddef>
#include <string>
#include <string_view>

namespace skelvane {

bool is_valid_utf8(std::string_view text);
// `bytes` as valid UTF-8: every ill-formed sequence (its longest valid
// prefix, as Unicode recommends) becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// White space is every character with the Unicode White_Space property
// (tab, line breaks, space, no-break spaces, U+2000..U+200A, U+3000, ...).
std::string_view trim_white_space(std::string_view text);
bool contains_white_space(std::string_view text);
// Byte offset of the first white-space character, or npos.
std::size_t find_white_space(std::string_view text);
// The next word of `rest` split at white space, `rest` moved past it; empty
// once no word is left.
std::string_view next_word(std::string_view& rest);

// Text from a server made fit to show: control characters become visible
// stand-ins (C0 and DEL their Control Pictures U+2400..U+2421, C1 U+FFFD),
// so a line feed or an escape in a name cannot break a line or hide itself.
std::string visible_controls(std::string_view text);

// A name or path as a message quotes it: whole up to kQuotedChars
// characters, else its first and last characters around "…", so that a name
// of kilobytes cannot bury the message.
inline constexpr std::size_t kQuotedChars = 160;
std::string quoted_name(std::string_view name);

// Stepping over characters of valid UTF-8 by byte offset: the offset of the
// next character (the end at the last), of the previous one (0 at the
// first), and the character that starts at `pos` (U+FFFD for an ill-formed
// sequence).
std::size_t next_char_offset(std::string_view text, std::size_t pos);
std::size_t previous_char_offset(std::string_view text, std::size_t pos);
char32_t code_point_at(std::string_view text, std::size_t pos);
bool is_white_space(char32_t c);

// Full Unicode upper case (root locale), so Cyrillic and ß are mapped too;
// the lower case is lower_full (text_order.hpp).
std::string unicode_upper(std::string_view text);

}  // namespace skelvane
