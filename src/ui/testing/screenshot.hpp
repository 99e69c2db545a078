#pragma once
// The pixels a real window drew, read back from its back buffer at the end
// of a frame, for tests on the X display.
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace skelvane::ui::testing {

// RGBA pixels, top row first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // 0xRRGGBB.
    std::uint32_t at(int x, int y) const;
    int count(std::uint32_t colour) const;
    int count_not(std::uint32_t colour) const;
    // As a PNG file, to look at.
    void save_png(const char* path) const;
};

// Adds a command at the end of the frame's foreground list that fills
// `shot` while the renderer draws. Inside a frame of a real window.
void capture_frame(Screenshot& shot);

}  // namespace skelvane::ui::testing
