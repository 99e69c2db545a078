// Edge auto-scroll of the list and the tiles while entries are dragged or a
// band is drawn, and clicks on the view's empty space, through headless
// frames of the main view.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/sftp_view/main_view.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

struct ScrollRig {
    config::HostProfile profile;
    FilesViewState view{profile};
    FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};
    config::Settings settings;
    testing::HeadlessUi ui;

    explicit ScrollRig(config::FilesLayout layout) {
        settings.sftp_layout = layout;
        for (int i = 0; i < 300; ++i) {
            sftp::FileEntry e;
            e.name = "entry " + std::to_string(i);
            e.path = "/d/" + e.name;
            view.entries.push_back(std::move(e));
        }
        view.listed_once = true;
        view.current_dir = "/d";
        ui.frames(2, draw());
    }
    std::function<void()> draw() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({700, 500});
            ImGui::Begin("files", nullptr, ImGuiWindowFlags_NoDecoration);
            files_main_view(view, tasks, settings, 1, {});
            ImGui::End();
        };
    }
    bool shows(int i) const { return ui.find_exact("entry " + std::to_string(i)).has_value(); }
    // The lowest entry drawn.
    int last_shown() const {
        int last = -1;
        for (const auto& text : ui.texts())
            if (text.text.starts_with("entry ")) last = std::max(last, std::stoi(text.text.substr(6)));
        return last;
    }
    void hold_at(ImVec2 at, int frames) {
        ui.mouse_move(at);
        ui.frames(frames, draw());
    }
};

TEST(EdgeAutoScroll, ADragScrollsTheListNearEitherEdgeAndNotInBetween) {
    ScrollRig rig(config::FilesLayout::List);
    const int last = rig.last_shown();
    const auto start = rig.ui.find_exact("entry 2");
    ASSERT_TRUE(start);
    rig.ui.mouse_move(start->centre());
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.ui.frames(1, rig.draw());
    rig.hold_at({start->centre().x, start->centre().y + 20}, 3);
    ASSERT_TRUE(rig.view.dragging);

    rig.hold_at({300, 250}, 20);  // the middle: nothing moves
    EXPECT_EQ(rig.last_shown(), last);
    rig.hold_at({300, 485}, 30);  // 30 frames of 1/60 s at 600 points a second: 300 points
    EXPECT_GT(rig.last_shown(), last + 5);
    EXPECT_FALSE(rig.shows(0));
    rig.hold_at({300, 48}, 40);  // just below the header
    EXPECT_TRUE(rig.shows(0));
    // Beside the list, nothing scrolls.
    rig.hold_at({300, 485}, 1);
    rig.hold_at({900, 485}, 1);  // what the last frame near the edge asked for
    const int before = rig.last_shown();
    rig.hold_at({900, 485}, 10);
    EXPECT_EQ(rig.last_shown(), before);

    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.draw());
    EXPECT_FALSE(rig.view.dragging);
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
}

// A band drawn from the empty space right of the first row down to the
// bottom edge: the tiles scroll, the band keeps its first corner on the
// first row and takes in rows that were out of sight.
TEST(EdgeAutoScroll, TheBandScrollsTheTilesAndKeepsItsFirstCorner) {
    ScrollRig rig(config::FilesLayout::Tiles);
    const auto corner = rig.ui.find_exact("entry 4");
    ASSERT_TRUE(corner);
    const int last = rig.last_shown();
    rig.ui.mouse_move({680, corner->min.y});
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.ui.frames(1, rig.draw());
    rig.hold_at({300, 485}, 40);
    ASSERT_TRUE(rig.view.marquee);
    EXPECT_FALSE(rig.shows(4));
    const auto& selected = rig.view.selection;
    for (int i : {2, 3, 4}) EXPECT_TRUE(selected.contains("/d/entry " + std::to_string(i))) << i;
    for (int i : {0, 1}) EXPECT_FALSE(selected.contains("/d/entry " + std::to_string(i))) << i;
    EXPECT_TRUE(selected.contains("/d/entry " + std::to_string(last - last % 5 + 8)));
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.ui.frames(1, rig.draw());
    EXPECT_FALSE(rig.view.marquee);
}

// Empty space right of the first row of tiles: a click there clears the
// selection and its anchor whatever modifiers are held; a band drawn with
// Ctrl or Shift adds to the selection.
TEST(BackgroundClick, ClearsTheSelectionWithAnyModifiersAndABandAddsWithThem) {
    struct Case {
        const char* what;
        std::vector<SDL_Scancode> held;
        float drag;  // points the pointer moves down while pressed
        bool kept;    // the selection is still there, with the tiles the band crossed
    };
    const std::vector<Case> cases{
        {"click", {}, 0, false},
        {"ctrl+click", {SDL_SCANCODE_LCTRL}, 0, false},
        {"shift+click", {SDL_SCANCODE_LSHIFT}, 0, false},
        {"ctrl+band", {SDL_SCANCODE_LCTRL}, 40, true},
    };
    for (const Case& c : cases) {
        ScrollRig rig(config::FilesLayout::Tiles);
        const auto first = rig.ui.find_exact("entry 0");
        ASSERT_TRUE(first);
        rig.view.selection = {"/d/entry 0", "/d/entry 7"};
        rig.view.selection_anchor = 0;
        for (SDL_Scancode key : c.held) rig.ui.key(key, true);
        rig.ui.mouse_move({680, first->min.y});
        rig.ui.mouse_button(ImGuiMouseButton_Left, true);
        rig.ui.frames(1, rig.draw());
        if (c.drag > 0) rig.hold_at({300, first->min.y + c.drag}, 2);
        rig.ui.mouse_button(ImGuiMouseButton_Left, false);
        rig.ui.frames(1, rig.draw());
        for (SDL_Scancode key : c.held) rig.ui.key(key, false);
        if (c.kept) {
            EXPECT_GT(rig.view.selection.size(), 2u) << c.what;
            EXPECT_TRUE(rig.view.selection.contains("/d/entry 7")) << c.what;
            EXPECT_EQ(rig.view.selection_anchor, 0u) << c.what;
        } else {
            EXPECT_TRUE(rig.view.selection.empty()) << c.what;
            EXPECT_FALSE(rig.view.selection_anchor) << c.what;
        }
        EXPECT_FALSE(rig.view.marquee) << c.what;
    }
}

}  // namespace
}  // namespace skelvane::ui
