#pragma once
// The directory of a Windows icon file. Each entry is a PNG or a bitmap
// without its file header; the decoder handles only the bitmaps, so the
// chosen entry is decoded on its own.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace skelvane::images {

struct IcoEntry {
    std::size_t offset = 0;
    std::size_t size = 0;
    int width = 0;  // as the directory declares it, 1..256
    int height = 0;
    int bit_count = 0;
    bool png = false;
    std::size_t index = 0;  // in the directory
};

// The largest entry (by declared area, then colour depth, then file order)
// among those that lie wholly inside the file. Fails when the directory is
// cut short or no entry is usable.
Result<IcoEntry> largest_ico_entry(std::string_view bytes);

// The bitmap entry as an icon file of its own, which the decoder reads.
// `entry` must come from largest_ico_entry() of the same bytes.
std::string single_entry_icon(std::string_view bytes, const IcoEntry& entry);

}  // namespace skelvane::images
