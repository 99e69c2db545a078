#pragma once
// UTF-8 checks and Unicode white space, shared by the readers, writers and
// labels that handle user text.
#include <cstddef>
#include <string>
#include <string_view>

namespace skelvane {

bool is_valid_utf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// Stepping over characters of valid UTF-8 by byte offset: the offset of the
// next character (the end at the last), of the previous one (0 at the
// first), and the character that starts at `pos`.
std::size_t next_char_offset(std::string_view text, std::size_t pos);
std::size_t previous_char_offset(std::string_view text, std::size_t pos);
char32_t char_at(std::string_view text, std::size_t pos);
bool is_white_space(char32_t c);

// Full Unicode case mapping (root locale), so Cyrillic and ß are mapped too.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// White space is every character with the Unicode White_Space property
// (tab, line breaks, space, no-break spaces, U+2000..U+200A, U+3000, ...).
std::string_view trim_white_space(std::string_view text);
bool contains_white_space(std::string_view text);
// Byte offset of the first white-space character, or npos.
std::size_t find_white_space(std::string_view text);

}  // namespace skelvane
