#pragma once
// UTF-8 to and from code points, for the grid's text.
#include <string>
#include <string_view>

namespace skelvane::terminal {

void append_utf8(std::string& out, char32_t c);
// Ill-formed sequences become U+FFFD.
std::u32string decode_utf8(std::string_view text);
// Text from the server made fit to show: ill-formed sequences become
// U+FFFD; with `strip_controls`, C0 and C1 controls and DEL are dropped.
std::string clean_utf8(std::string_view text, bool strip_controls);
// The length of the longest start of `text` of at most `limit` bytes that
// does not end inside a character.
std::size_t utf8_prefix_length(std::string_view text, std::size_t limit);

}  // namespace skelvane::terminal
