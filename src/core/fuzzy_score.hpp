#pragma once
// How well a typed query matches a text, for lists narrowed as the user
// types (the command palette, the snippet picker): the query's characters
// must appear in the text in order, case ignored; runs, word starts and a
// whole-substring match score higher, and of equal matches the shorter text.
#include <cstdint>
#include <optional>
#include <string_view>

namespace skelvane {

// Nothing when the query's characters (white space left out) do not all
// appear in order; 0 for an empty query.
std::optional<std::int32_t> fuzzy_score(std::string_view query, std::string_view text);

}  // namespace skelvane
