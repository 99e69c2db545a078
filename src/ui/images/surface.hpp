#pragma once
// Decoded pixels as an SDL surface, where SDL wants one (the window icon).
#include <SDL.h>

#include <memory>

#include "images/rgba_image.hpp"

namespace skelvane::ui {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using UniqueSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A surface holding its own copy of the pixels; null for an empty image.
UniqueSurface surface_of(const images::RgbaImage& image);

}  // namespace skelvane::ui
