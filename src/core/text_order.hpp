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

// A name made ready for many natural comparisons: bytes that compare, byte
// by byte, as the name does under natural_cmp. Each character's lower-case
// mapping is looked up once, so that sorting a long list maps no case and
// compares plain bytes.
struct NaturalKey {
    std::string bytes;
    // Every character maps to one code point. Only then do two keys compare
    // as their names do: a longer mapping (U+0130) is compared character by
    // character, so the caller compares the names themselves.
    bool exact = true;
};
NaturalKey natural_key(std::string_view name);
// natural_cmp of the two names the keys were made of, when both are exact.
std::weak_ordering natural_cmp(const NaturalKey& a, const NaturalKey& b);

}  // namespace skelvane
