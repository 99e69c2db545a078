#pragma once
#include <cstdint>
#include <string>

namespace skelvane::images {

// Pixels of an image, 8 bits per channel, RGBA, straight alpha, row after
// row with no padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::basic_string<std::uint8_t> pixels;
};

}  // namespace skelvane::images
