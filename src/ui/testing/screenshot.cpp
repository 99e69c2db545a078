#include "ui/testing/screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "ui/platform/gl.hpp"

namespace skelvane::ui::testing {
namespace {

void read_back(const ImDrawList*, const ImDrawCmd* command) {
    auto& shot = *static_cast<Screenshot*>(command->UserCallbackData);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    shot.width = viewport[2];
    shot.height = viewport[3];
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(shot.width) * shot.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    shot.rgba.resize(bottom_up.size());
    const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
    for (int y = 0; y < shot.height; ++y)
        std::copy_n(&bottom_up[(shot.height - 1 - y) * row], row, &shot.rgba[y * row]);
}

}  // namespace

std::uint32_t Screenshot::at(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

int Screenshot::count(std::uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += at(x, y) == colour;
    return n;
}

int Screenshot::count_not(std::uint32_t colour) const { return width * height - count(colour); }

void Screenshot::save_png(const char* path) const {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    IMG_SavePNG(surface, path);
    SDL_FreeSurface(surface);
}

void capture_frame(Screenshot& shot) { ImGui::GetForegroundDrawList()->AddCallback(read_back, &shot); }

}  // namespace skelvane::ui::testing
