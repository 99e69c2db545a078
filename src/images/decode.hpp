#pragma once
// Decoding remote image files for thumbnails and the viewer.
//
// Only PNG, JPEG, GIF (its first frame), WebP, BMP and ICO are decoded. The
// format comes from the decoder's own content checks and the file is then
// loaded as exactly that format, so a file that would decode as something
// else (TIFF, SVG, PCX, XPM) is refused, whatever its name. The size the
// header declares is checked against a pixel cap before any pixels are
// decoded. Runs on any thread; callers keep it off the UI thread.
#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "images/rgba_image.hpp"

namespace skelvane::images {

inline constexpr int THUMB_MAX_SIDE = 384;
inline constexpr int VIEWER_MAX_SIDE = 4096;
// Larger files get no thumbnail; the read limit of a thumbnail load.
inline constexpr std::uint64_t THUMB_MAX_BYTES = 20ull << 20;
// The read limit of the viewer.
inline constexpr std::uint64_t VIEWER_MAX_BYTES = 100ull << 20;
// Larger pictures are refused before decoding: 64 Mi pixels (a 256 MiB
// RGBA surface) still holds an 8000 × 6000 photo.
inline constexpr std::uint64_t MAX_SOURCE_PIXELS = 64ull << 20;

struct DecodedImage {
    // At most `max_side` on its longer side, scaled down to fit.
    RgbaImage pixels;
    // The picture's own size.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Fails with "не удалось декодировать: {e}".
Result<DecodedImage> decode_image(std::string_view bytes, int max_side);

}  // namespace skelvane::images
