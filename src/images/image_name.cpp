/*
 * Judges a name by the text after its last dot, without opening the file; no dot, or nothing after
 * it, means no.
 */
#include "images/image_name.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace skelvane::images {

bool is_image_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    std::string extension(name.substr(dot + 1));
    // Folds ASCII letters alone, so the locale has no influence.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    constexpr std::array<std::string_view, 7> IMAGES{"png", "jpg", "jpeg", "gif", "bmp", "webp", "ico"};
    return std::ranges::find(IMAGES, extension) != IMAGES.end();
}

}  // namespace skelvane::images
