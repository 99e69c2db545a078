#pragma once
// The orders in which texts are shown to the user: full Unicode lower case
// (ICU), and the natural order of file names in which file2 comes before
// file10.
#include <compare>
#include <string>
#include <string_view>

namespace skelvane {

// The full Unicode lower-case mapping of a UTF-8 text (one character may
// become several, as U+0130 does); ill-formed bytes become U+FFFD.
std::string lower_full(std::string_view text);

// The lower-case forms compared byte by byte, a proper prefix first: the
// order of group names and host labels.
std::strong_ordering compare_lowered(std::string_view a, std::string_view b);

// Walks both names a character at a time. Runs of ASCII digits compare as
// numbers (leading zeros skipped, so a007 equals a7); other characters
// compare by the code points of their full lower-case mappings. Different
// names can be equal (A1 and a01): callers that need a total order add their
// own tie-break.
std::weak_ordering natural_cmp(std::string_view a, std::string_view b);

}  // namespace skelvane
