#pragma once
// What an image file says about itself before it is decoded: its format, as
// the decoder recognises it from the content, and the size its header
// declares. The size is read first so that a small file declaring a huge
// picture is refused before any pixel memory is taken.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.hpp"

namespace skelvane::images {

enum class ImageFormat { Png, Jpeg, Gif, Webp, Bmp, Ico };

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The decoder's own content checks, in this order: PNG, JPEG, GIF, WebP, BMP,
// ICO. Anything else (TIFF, SVG, PCX, XPM, text...) is no image of ours.
std::optional<ImageFormat> detect_format(std::string_view bytes);

// The size the header declares. For a GIF the larger of the screen and the
// first frame in each direction. Fails on a header cut short or malformed.
// ICO files hold several images: see ico.hpp.
Result<ImageSize> declared_size(ImageFormat format, std::string_view bytes);

// The size in a bitmap header without the file header, as ICO entries hold
// it (the height counts the colour rows and the mask's, so it is halved).
Result<ImageSize> icon_bitmap_size(std::string_view bytes);

}  // namespace skelvane::images
