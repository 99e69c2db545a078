// Thumbnails in the tiles: asked for only while a tile is in sight, three at
// a time, drawn fitted into the box once loaded, dropped after a move.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/tiles.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

// The scale is the smaller of the two side ratios, and it may exceed 1. For 400x300 in a 96x58 box
// the ratios are 0.24 and 0.1933, so the height decides and the width comes to 77.33. A 10x10
// picture grows by 5.8 to 58x58. A texture with a zero side must give 0x0, not a division by zero.
TEST(TileThumbnails, TheSizeFitsTheBoxAndSmallPicturesGrow) {
    struct Case {
        ImVec2 texture, shown;
    };
    for (const auto& c : std::vector<Case>{{{10, 10}, {58, 58}},
                                           {{400, 300}, {77.333f, 58}},
                                           {{1000, 100}, {96, 9.6f}},
                                           {{0, 5}, {0, 0}}}) {
        const ImVec2 shown = thumbnail_size(c.texture, ImVec2(96, 58));
        EXPECT_NEAR(shown.x, c.shown.x, 0.01f) << c.texture.x << "x" << c.texture.y;
        EXPECT_NEAR(shown.y, c.shown.y, 0.01f) << c.texture.x << "x" << c.texture.y;
    }
}

bool draws_texture(const ImDrawData& data, ImTextureID texture) {
    for (int l = 0; l < data.CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data.CmdLists[l]->CmdBuffer)
            if (cmd.TextureId == texture) return true;
    return false;
}

TEST(TileThumbnails, OnlyImagesInSightLoadThreeAtATimeAndShowWhenReady) {
    const config::HostProfile profile;
    FilesViewState view{profile};
    std::vector<sftp::FileEntry> entries(300);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Every fourth entry is an image, from "pic 0.png" to "pic 296.png": 75 images among 300
        // entries, far more than the window shows at once.
        entries[i].name = i % 4 == 0 ? "pic " + std::to_string(i) + ".png" : "file " + std::to_string(i) + ".txt";
        entries[i].path = "/d/" + entries[i].name;
        // This size is part of the stamp handed to apply_thumbnail below, which must describe the
        // same file.
        entries[i].size = 1000;
    }
    std::vector<std::string> started;
    // Records the request and finishes nothing, so a load counts as running until the test itself
    // applies a result.
    const ThumbnailLoader loader = [&](const std::string& path, const sftp::FileStamp&) { started.push_back(path); };
    config::Settings settings;
    testing::HeadlessUi ui;
    FrameActions actions;
    const auto draw = [&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({700, 500});
        ImGui::Begin("tiles", nullptr, ImGuiWindowFlags_NoDecoration);
        // Cleared on each frame, so item_rects holds just the tiles of the last frame drawn.
        actions = FrameActions{};
        tile_grid(view, entries, settings, {}, actions, loader);
        ImGui::End();
    };
    ui.frames(2, draw);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(view.thumbnails.in_flight, 3u);
    for (const auto& path : started) {
        // The first member of a rect is an index into entries; each path asked for must belong to
        // a tile that was drawn.
        const auto drawn = std::ranges::find_if(actions.item_rects, [&](const auto& r) { return entries[r.first].path == path; });
        ASSERT_NE(drawn, actions.item_rects.end()) << path;
        EXPECT_TRUE(path.ends_with(".png"));
    }

    // One arrives: it is drawn from the next frame, and a fourth load starts.
    auto picture = std::make_shared<images::DecodedImage>();
    picture->pixels.width = 40;
    picture->pixels.height = 20;
    // Four bytes per pixel: 40 x 20 x 4 = 3200.
    picture->pixels.pixels.assign(40 * 20 * 4, 255);
    ui.frame([&] {
        // Applied before the grid is drawn, so the freed slot can be taken again: three running,
        // less one, plus one new load leaves three running and four started.
        apply_thumbnail(view.thumbnails, started[0], sftp::FileStamp{std::nullopt, 1000}, picture);
        draw();
    });
    ui.frames(1, draw);
    const ImTextureID texture = view.thumbnails.entries.at(started[0]).texture.id();
    EXPECT_TRUE(draws_texture(ui.draw_data(), texture));
    EXPECT_EQ(started.size(), 4u);

    // Far below, out of sight: never asked for.
    EXPECT_EQ(std::ranges::count(started, "/d/pic 296.png"), 0);

    // After a move the thumbnails go; the loads still running stay counted.
    session::SessionEvent moved = session::events::MovedOrCopied{"/e", {{started[0], "/e/x.png"}}, {}};
    apply_sftp_event(view, moved, FilesTasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}});
    EXPECT_TRUE(view.thumbnails.entries.empty());
    EXPECT_EQ(view.thumbnails.in_flight, 3u);
    // Dropping the entry must release its texture as well, or the picture would outlive the view's
    // record of it.
    EXPECT_EQ(ui.textures().live(), 0u);
}

}  // namespace
}  // namespace skelvane::ui
