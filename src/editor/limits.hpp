#pragma once
#include <cstdint>

namespace skelvane::editor {

// The largest file the built-in editor opens (a file of exactly this size opens).
inline constexpr std::uint64_t EDITOR_MAX_BYTES = 8ull << 20;
// The largest file that is edited externally.
inline constexpr std::uint64_t EXTERNAL_EDIT_MAX_BYTES = 1ull << 30;

}  // namespace skelvane::editor
