#pragma once
// Randomness from the system's generator, for ids and temporary names that
// must never be predictable.
#include <cstdint>
#include <span>

#include "core/uuid.hpp"

namespace skelvane::platform {

// Fills `out` from the kernel's generator. Ends the program if that generator
// is missing, which it never is on the systems we run on: there is no weaker
// fallback.
void fill_random(std::span<std::uint8_t> out);

// A fresh random version-4 UUID.
Uuid random_uuid();

}  // namespace skelvane::platform
