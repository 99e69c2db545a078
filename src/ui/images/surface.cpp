#include "ui/images/surface.hpp"

#include <cstring>

namespace skelvane::ui {

UniqueSurface surface_of(const images::RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    const auto row_bytes = static_cast<std::size_t>(image.width) * 4;
    SDL_LockSurface(surface.get());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                    image.pixels.data() + y * row_bytes, row_bytes);
    SDL_UnlockSurface(surface.get());
    return surface;
}

}  // namespace skelvane::ui
