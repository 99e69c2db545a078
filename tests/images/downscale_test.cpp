/*
 * Checks the two halves of shrinking a picture: fit_within picks the target size, and
 * RowDownscaler averages source rows into it. Rows go in from top to bottom, and finish() gives
 * the picture after the last one.
 */
#include "images/downscale.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace skelvane::images {
namespace {

TEST(Downscale, FitsTheLongerSideKeepingTheRatio) {
    struct Case {
        PixelSize source;
        int max_side;
        PixelSize fitted;
    };
    // Pictures that already fit are not enlarged. 30000 × 1 would scale to a height of 0.0128,
    // which is held at 1.
    const Case cases[] = {
        {{8000, 6000}, 4096, {4096, 3072}}, {{6000, 8000}, 384, {288, 384}}, {{100, 50}, 384, {100, 50}},
        {{384, 384}, 384, {384, 384}},      {{30000, 1}, 384, {384, 1}},     {{1, 1}, 384, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_within(c.source, c.max_side), c.fitted);
}

TEST(Downscale, EverySourcePixelAddsToOneTargetWeightedByAlpha) {
    // 4 × 2 into 2 × 1: each target pixel takes a 2 × 2 block.
    using Px = std::array<std::uint8_t, 4>;
    // Left block: alpha (255 + 0 + 255 + 0) / 4 = 127.5, rounded to 128. Right block: red (10 + 50
    // + 30 + 70) / 4 = 40.
    const std::vector<Px> rows[2] = {
        {{255, 0, 0, 255}, {0, 0, 0, 0}, {10, 20, 30, 0}, {50, 60, 70, 0}},
        {{255, 0, 0, 255}, {0, 0, 0, 0}, {30, 40, 50, 0}, {70, 80, 90, 0}},
    };
    RowDownscaler scaler({4, 2}, {2, 1});
    for (const auto& row : rows) scaler.add_row(row.front().data());
    RgbaImage out = scaler.finish();
    ASSERT_EQ(out.pixels.size(), 8u);
    // Half opaque red: transparent black does not darken it.
    EXPECT_EQ(out.pixels.substr(0, 4), (std::basic_string<std::uint8_t>{255, 0, 0, 128}));
    // Wholly transparent: the colours' plain average stays.
    EXPECT_EQ(out.pixels.substr(4, 4), (std::basic_string<std::uint8_t>{40, 50, 60, 0}));
}

}  // namespace
}  // namespace skelvane::images
