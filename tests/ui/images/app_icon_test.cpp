/*
 * Checks the embedded application icon from its PNG bytes to the quads on screen. Decoding gives
 * plain RGBA pixels, a texture store receives them once, and the widget draws the resulting
 * texture at a size in points. Windows that share a store share the upload, and a failed decode is
 * cached the same way, as an empty texture. A recording store lets the tests count and inspect the
 * uploads.
 */
#include "ui/images/app_icon.hpp"

#include <gtest/gtest.h>

#include <array>

#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using testing::RecordingTextures;

TEST(AppIcon, EmbeddedPngIsA256SquareWithStraightAlpha) {
    auto image = decode_app_icon(app_icon_png());
    ASSERT_TRUE(image) << image.error().render();
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    ASSERT_EQ(image->pixels.size(), 256u * 256u * 4u);
    // Rows follow one another without padding, four bytes a pixel, so (128, 40) starts at (40 *
    // 256 + 128) * 4 = 41472.
    auto pixel = [&](int x, int y) { return &image->pixels[(static_cast<std::size_t>(y) * 256 + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], 0);       // transparent corner
    EXPECT_EQ(pixel(128, 40)[3], 255);  // opaque body
    // A transparent pixel keeps the colour the file gives it: nothing is
    // premultiplied.
    const std::uint8_t* outside = pixel(0, 128);
    EXPECT_EQ((std::array<int, 4>{outside[0], outside[1], outside[2], outside[3]}),
              (std::array<int, 4>{39, 49, 84, 0}));

    UniqueSurface surface = app_icon_surface();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->w, 256);
}

TEST(AppIcon, DecodedAndUploadedOncePerRunWhateverTheWindow) {
    // Declared first so that it outlives both windows, which are given a pointer to it.
    RecordingTextures textures;
    testing::HeadlessUi main_window({.textures = &textures});
    testing::HeadlessUi editor_window({.textures = &textures});
    ImTextureID first = nullptr, second = nullptr, third = nullptr;
    main_window.frame([&] {
        first = app_icon_texture_id(*texture_store());
        second = app_icon_texture_id(*texture_store());
    });
    editor_window.frame([&] { third = app_icon_texture_id(*texture_store()); });
    ASSERT_EQ(textures.uploads().size(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    const auto& upload = textures.uploads()[0];
    EXPECT_EQ(upload.width, 256);
    EXPECT_TRUE(upload.options.linear);
    EXPECT_TRUE(upload.options.mipmaps);
    EXPECT_TRUE(upload.options.clamp_edges);
}

TEST(AppIcon, AnUndecodableImageCachesAnEmptyTextureForTheRun) {
    RecordingTextures textures;
    ImTextureID broken = app_icon_texture_id(textures, "not a png");
    ASSERT_EQ(textures.uploads().size(), 1u);
    EXPECT_EQ(textures.uploads()[0].width, 0);
    EXPECT_EQ(textures.uploads()[0].height, 0);
    // The failed result is already cached, so a call that would use the good embedded image still
    // gets the empty texture, with no second upload.
    EXPECT_EQ(app_icon_texture_id(textures), broken);
    EXPECT_EQ(textures.uploads().size(), 1u);
    EXPECT_EQ(load_app_icon(textures), broken);
}

// The image quads drawn with `texture`, as their sizes.
std::vector<ImVec2> images_drawn(const ImDrawData& data, ImTextureID texture) {
    std::vector<ImVec2> sizes;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.GetTexID() != texture) continue;
            // A quad is two triangles, six indices. Its first and third name opposite corners,
            // whose difference is the width and height; the bound i + 5 keeps a partial quad from
            // being read.
            for (unsigned int i = 0; i + 5 < command.ElemCount; i += 6) {
                const ImDrawVert& first = list.VtxBuffer[static_cast<int>(
                    command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + i)])];
                const ImDrawVert& third = list.VtxBuffer[static_cast<int>(
                    command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + i + 2)])];
                sizes.push_back(ImVec2(third.pos.x - first.pos.x, third.pos.y - first.pos.y));
            }
        }
    }
    return sizes;
}

TEST(AppIcon, TheWidgetTakesExactlyItsSizeInPoints) {
    testing::HeadlessUi ui;
    Response title_bar, home;
    ui.frames(2, [&] {
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        title_bar = app_icon_texture(26);
        home = app_icon_texture(96);
        ImGui::End();
    });
    EXPECT_EQ(title_bar.rect.GetWidth(), 26.0f);
    EXPECT_EQ(home.rect.GetHeight(), 96.0f);
    ASSERT_EQ(ui.textures().uploads().size(), 1u);
    auto drawn = images_drawn(ui.draw_data(), *load_app_icon(ui.textures()));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].x, 26.0f);
    EXPECT_EQ(drawn[1].y, 96.0f);
}

TEST(AppIcon, AFailedDecodeStillTakesTheWidgetsSize) {
    testing::HeadlessUi ui;
    // Fills the cache with a failed decode before the widget asks, so the widget meets the empty
    // texture; its rectangle must still be 26 by 26, or the layout would shift.
    app_icon_texture_id(ui.textures(), "broken");
    Response icon;
    ui.frames(2, [&] {
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        icon = app_icon_texture(26);
        ImGui::End();
    });
    EXPECT_EQ(icon.rect.GetWidth(), 26.0f);
    EXPECT_EQ(icon.rect.GetHeight(), 26.0f);
    EXPECT_EQ(ui.textures().uploads().size(), 1u);
}

}  // namespace
}  // namespace skelvane::ui
