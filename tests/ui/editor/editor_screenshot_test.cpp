// An editor window and an image viewer drawn by the real renderer into a
// window of the X display, read back as a screenshot (also saved as
// editor_windows.png beside the test, to look at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ui/editor/editor_rig.hpp"
#include "ui/editor/editor_windows.hpp"
#include "ui/images/image_viewers.hpp"
#include "ui/testing/screenshot.hpp"
#include "ui/platform/window_system.hpp"

namespace skelvane::ui {
namespace {

using testing::Screenshot;

TEST(EditorScreenshot, AColouredDocumentAndAFittedPictureReachTheScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    FontLibrary fonts;
    ASSERT_TRUE(fonts.setup(i18n::Language::English));
    auto system = WindowSystem::create(fonts);
    ASSERT_TRUE(system) << system.error().render();
    auto window = (*system)->open_window({.title = "editor", .width = 1600, .height = 900});
    ASSERT_TRUE(window);

    testing::EditorRig rig;
    rig.open("/srv/main.cpp", "#include <cstdio>\n\nint main() {\n    return 0;  // done\n}\n");
    std::vector<ImageViewer> viewers;
    images::DecodedImage picture;
    picture.pixels.width = 200;
    picture.pixels.height = 100;
    for (int i = 0; i < 200 * 100; ++i) picture.pixels.pixels += std::basic_string<std::uint8_t>{0x30, 0xC0, 0x60, 255};
    picture.width = 8000;
    picture.height = 4000;

    auto draw = [&](Screenshot* shot) {
        (*system)->draw_window(**window, [&](NativeWindow&) {
            if (viewers.empty()) open_image_viewer(viewers, rig.next_id, "/srv/photos/wide.png", picture, 123456);
            show_editor_windows(rig.docs, {1, "deploy@web-1", {440, 450}, 16.0f, rig.remote});
            show_image_viewers(viewers, 1, "deploy@web-1", {1230, 450});
            if (shot) testing::capture_frame(*shot);
        });
    };
    for (int frame = 0; frame < 3; ++frame) draw(nullptr);
    Screenshot coloured;
    draw(&coloured);
    ASSERT_EQ(coloured.width, 1600);
    coloured.save_png("editor_windows.png");
    // The picture fits its window at its texture size: every pixel shows.
    EXPECT_EQ(coloured.count(0x30C060), 200 * 100);

    // The same text uncoloured looks different inside the editor.
    rig.docs[0].editor.language = "no-such-grammar";
    draw(nullptr);
    Screenshot plain;
    draw(&plain);
    int differing = 0;
    std::set<std::uint32_t> colours;
    for (int y = 100; y < 800; ++y)
        for (int x = 40; x < 840; ++x) {
            differing += coloured.at(x, y) != plain.at(x, y);
            colours.insert(coloured.at(x, y));
        }
    EXPECT_GT(differing, 200);
    EXPECT_GT(colours.size(), 8u);
}

}  // namespace
}  // namespace skelvane::ui
