#pragma once
// What a host card's avatar shows for a label: one of six colour pairs,
// picked by a hash of the label's bytes, and the initials.
#include <cstddef>
#include <string>
#include <string_view>

namespace skelvane::ui::home {

// djb2 with XOR in unsigned 32-bit arithmetic, modulo 6; "" gives 5.
std::size_t avatar_colour_index(std::string_view label);

// The first characters of the first two pieces of the label split at white
// space, "-", "." and "_", each fully upper-cased; "?" when there is none.
std::string host_initials(std::string_view label);

}  // namespace skelvane::ui::home
