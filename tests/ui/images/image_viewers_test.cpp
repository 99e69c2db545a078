#include "ui/images/image_viewers.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using testing::HeadlessUi;

TEST(ImageViewer, ScaleFitsTheSpaceAndNeverEnlarges) {
    struct Case {
        ImVec2 texture;
        ImVec2 space;
        float scale;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases{
        {{4096, 3072}, {700, 460}, 460.0f / 3072.0f},
        {{4096, 3072}, {409.6f, 3072}, 0.1f},
        {{100, 50}, {700, 460}, 1.0f},      // larger window: texture size
        {{100000, 10}, {500, 400}, 0.01f},  // at least 0.01
        {{100, 50}, {0, 0}, 0.01f},
        {{0, 50}, {700, 25}, 0.5f},  // a ratio that cannot be computed is ignored
        {{0, 0}, {700, 460}, 1.0f},
        {{100, 50}, {inf, 460}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(viewer_scale(c.texture, c.space), c.scale)
            << c.texture.x << "x" << c.texture.y << " in " << c.space.x << "x" << c.space.y;
}

// Where the texture was drawn in the last frame.
std::optional<ImRect> drawn_at(const ImDrawData& data, ImTextureID texture) {
    std::optional<ImRect> area;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.TextureId != texture) continue;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImVec2 p = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos;
                if (!area) area = ImRect(p, p);
                area->Add(p);
            }
        }
    }
    return area;
}

// A decoded picture of `width` × `height` pixels from a source of the given size.
images::DecodedImage decoded(int width, int height, std::uint32_t source_width, std::uint32_t source_height) {
    images::DecodedImage image;
    image.pixels.width = width;
    image.pixels.height = height;
    image.pixels.pixels.assign(static_cast<std::size_t>(width) * height * 4, 90);
    image.width = source_width;
    image.height = source_height;
    return image;
}

TEST(ImageViewer, ShowsTheSourceSizeAndCentresThePictureAtItsTextureSize) {
    HeadlessUi ui;
    std::vector<ImageViewer> viewers;
    std::uint64_t next_id = 4;
    auto draw = [&] { show_image_viewers(viewers, 7, "deploy@example.org", {600, 380}); };
    // An 8000 × 6000 photo as the decoder hands it to the viewer, here
    // smaller than the 4096 × 3072 texture to keep the test light.
    ui.frame(
        [&] { open_image_viewer(viewers, next_id, "/srv/photos/big.jpg", decoded(160, 120, 8000, 6000), 3'500'000); });
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0].id, 5u);
    EXPECT_EQ(next_id, 5u);
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("big.jpg — deploy@example.org"));
    auto info = ui.find_text("8000 × 6000 px · ");
    ASSERT_TRUE(info);

    auto area = drawn_at(ui.draw_data(), viewers[0].image.id());
    ASSERT_TRUE(area);
    EXPECT_FLOAT_EQ(area->GetWidth(), 160.0f);
    EXPECT_FLOAT_EQ(area->GetHeight(), 120.0f);
    // The window is 720 × 520 around (600, 380): the picture sits in the
    // middle of the space under the information line.
    EXPECT_NEAR(area->GetCenter().x, 600.0f, 12.0f);
    EXPECT_GT(area->Min.y, info->max.y);

    // The same path again opens no second viewer and loads nothing.
    int loads = 0;
    open_image_entry(viewers, "/srv/photos/big.jpg", [&](const std::string&) { ++loads; });
    open_image_entry(viewers, "/srv/photos/other.jpg", [&](const std::string&) { ++loads; });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(viewers.size(), 1u);

    viewers[0].open = false;  // its close button
    ui.frame(draw);
    EXPECT_TRUE(viewers.empty());
    EXPECT_EQ(ui.textures().live(), 0u);
}

TEST(ImageViewer, ALargePictureShrinksToFitTheWindow) {
    HeadlessUi ui;
    std::vector<ImageViewer> viewers;
    std::uint64_t next_id = 0;
    ui.frame([&] { open_image_viewer(viewers, next_id, "/a/wide.png", decoded(2000, 500, 2000, 500), 1); });
    ui.frames(2, [&] { show_image_viewers(viewers, 1, "h", {600, 380}); });
    auto area = drawn_at(ui.draw_data(), viewers[0].image.id());
    ASSERT_TRUE(area);
    EXPECT_LT(area->GetWidth(), 720.0f);
    EXPECT_NEAR(area->GetWidth() / area->GetHeight(), 4.0f, 0.05f);
}

}  // namespace
}  // namespace skelvane::ui
