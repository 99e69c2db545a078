#pragma once
#include <string_view>

namespace skelvane::images {

// Whether a file name ends in an extension of the formats we show: png,
// jpg, jpeg, gif, bmp, webp or ico, in any case. ".png" alone counts.
bool is_image_name(std::string_view name);

}  // namespace skelvane::images
