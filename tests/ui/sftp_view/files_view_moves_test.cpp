// The rules behind tiles, moves and the terminal's cd line: metrics and zoom
// clamps, the move-target checks, paths after a move and its notification.
#include <gtest/gtest.h>

#include <cmath>

#include "i18n/i18n.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/main_view.hpp"
#include "ui/sftp_view/tiles.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {
namespace {

// Cuts the name from the last slash on before the path is moved; a path without a slash is its own
// name.
sftp::FileEntry entry(std::string path, bool is_dir = false) {
    sftp::FileEntry e;
    e.name = path.substr(path.rfind('/') + 1);
    e.path = std::move(path);
    e.is_dir = is_dir;
    return e;
}

TEST(Tiles, MetricsAndColumns) {
    struct Case {
        float scale, width, height, gap, name_size;
    };
    // Width and height grow with the scale, while the gap grows with its square root: 8 * sqrt(3)
    // = 13.856 and 8 * sqrt(0.6) = 6.197. The name's size is held between 11 and 17, so text stays
    // readable at both ends of the zoom.
    for (const auto& c : std::vector<Case>{{1.0f, 112.0f, 100.0f, 8.0f, 12.5f},
                                           {3.0f, 336.0f, 300.0f, 13.856f, 17.0f},
                                           {0.6f, 67.2f, 60.0f, 6.197f, 11.0f}}) {
        const TileMetrics m = tile_metrics(c.scale);
        EXPECT_NEAR(m.width, c.width, 0.01f) << c.scale;
        EXPECT_NEAR(m.height, c.height, 0.01f) << c.scale;
        EXPECT_NEAR(m.gap, c.gap, 0.01f) << c.scale;
        EXPECT_NEAR(m.name_size, c.name_size, 0.01f) << c.scale;
    }
    const TileMetrics m = tile_metrics(1.0f);
    EXPECT_EQ(tile_columns(50.0f, m), 1u);          // narrower than a tile
    // A row of n tiles needs n widths and n - 1 gaps. Three take 336 + 16 = 352, so one unit less
    // leaves room for two. The result never falls below one, even when a single tile does not fit.
    EXPECT_EQ(tile_columns(112.0f * 3 + 16.0f, m), 3u);
    EXPECT_EQ(tile_columns(112.0f * 3 + 15.0f, m), 2u);
}

// Draws a text field and the zoom handling in the same window, so a test can check the keys with
// and without the field having the focus. The scale lives here and passes through apply_tile_zoom
// once in each frame.
struct ZoomRig {
    testing::HeadlessUi ui;
    float scale = 1.0f;
    std::string field;
    bool field_focus = false;
    std::function<void()> draw() {
        return [this] {
            // A fixed place and size make the window match the rectangle given to the zoom, so a
            // mouse position in the tests is known to be inside it.
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({600, 400});
            ImGui::Begin("zoom", nullptr, ImGuiWindowFlags_NoDecoration);
            // ImGui gives the focus to the next widget submitted, so the request must come just
            // before the field. The exchange clears the flag, which makes it a single request
            // rather than one in every frame.
            if (std::exchange(field_focus, false)) ImGui::SetKeyboardFocusHere();
            text_input(TextEdit{.id = "##f", .text = &field});
            scale = apply_tile_zoom(scale, ImRect(0, 0, 600, 400));
            ImGui::End();
        };
    }
    float press(SDL_Scancode key, float from) {
        scale = from;
        ui.key(SDL_SCANCODE_LCTRL, true);
        ui.press(key, draw());
        ui.key(SDL_SCANCODE_LCTRL, false);
        // Lets ImGui see that Ctrl was released before the next press begins.
        ui.frames(1, draw());
        return scale;
    }
};

TEST(Tiles, ZoomKeysClampAndResetButNotWhileTyping) {
    ZoomRig rig;
    rig.ui.frames(2, rig.draw());
    // One step multiplies by 1.15: 2.9 would become 3.335 and is held at 3.0. A step down divides
    // by the same factor, so 0.62 would become about 0.54 and is held at 0.6.
    EXPECT_FLOAT_EQ(rig.press(SDL_SCANCODE_EQUALS, 2.9f), 3.0f);
    EXPECT_FLOAT_EQ(rig.press(SDL_SCANCODE_MINUS, 0.62f), 0.6f);
    EXPECT_NEAR(rig.press(SDL_SCANCODE_EQUALS, 1.0f), 1.15f, 1e-5f);
    EXPECT_NEAR(rig.press(SDL_SCANCODE_KP_MINUS, 1.15f), 1.0f, 1e-5f);
    // The reset gives exactly 1, not a value reached through steps, so it is compared without a
    // tolerance.
    EXPECT_EQ(rig.press(SDL_SCANCODE_0, 2.37f), 1.0f);

    rig.scale = 2.0f;
    rig.ui.key(SDL_SCANCODE_LCTRL, true);
    // One wheel notch multiplies by 1.1, so 2.0 becomes 2.2. The mouse has to be over the tile
    // area, and Ctrl has to be held while the frame is drawn.
    rig.ui.wheel(1.0f);
    rig.ui.mouse_move({300, 300});
    rig.ui.frames(1, rig.draw());
    rig.ui.key(SDL_SCANCODE_LCTRL, false);
    EXPECT_NEAR(rig.scale, 2.2f, 1e-4f);

    rig.field_focus = true;
    // Two frames, because a focus request takes effect in the frame after it is made.
    rig.ui.frames(2, rig.draw());
    EXPECT_FLOAT_EQ(rig.press(SDL_SCANCODE_EQUALS, 1.0f), 1.0f);
}

TEST(Tiles, LongNamesTakeTwoLinesBrokenAnywhere) {
    testing::HeadlessUi ui;
    ui.frame([&] {
        const FontSelection font = font_of(FontFamily::Proportional, 12.5f);
        // The name has no blank or dot to break at, so the split must fall between any two
        // characters. The first line still has to fit into 100, and what does not fit on the
        // second is replaced by an ellipsis.
        const auto [first, second] = tile_name_lines(font, std::string(60, 'x'), 100.0f);
        EXPECT_FALSE(first.empty());
        EXPECT_LE(text_size(font, first).x, 100.0f);
        EXPECT_TRUE(second.ends_with("…")) << second;
        // A name that fits leaves the second line empty, not repeated.
        const auto [one, none] = tile_name_lines(font, "short.txt", 100.0f);
        EXPECT_EQ(one, "short.txt");
        EXPECT_EQ(none, "");
    });
}

TEST(Moves, TargetsThatAreRefused) {
    const auto docs = entry("/home/u/docs", true);
    const auto note = entry("/home/u/note.txt");
    const auto deep = entry("/home/u/docs/deep.txt");
    struct Case {
        const char* what;
        std::vector<sftp::FileEntry> dragged;
        const char* target;
        bool refused;
    };
    // A target is refused when it is the dragged entry itself or lies below it, compared by whole
    // path segments, so docs2 is not inside docs. The entries' own folder is refused when they are
    // all in it already. With note.txt there and deep.txt elsewhere, the move still has something
    // to do.
    for (const auto& c : std::vector<Case>{
             {"onto itself", {docs}, "/home/u/docs", true},
             {"onto itself with a slash", {docs}, "/home/u/docs/", true},
             {"into a descendant", {docs}, "/home/u/docs/sub", true},
             {"into its own folder", {note, docs}, "/home/u", true},
             {"a sibling that only shares a prefix", {docs}, "/home/u/docs2", false},
             {"one of several elsewhere", {note, deep}, "/home/u", false},
             {"a file into a folder", {note}, "/home/u/docs", false},
             {"up to the root", {note}, "/", false},
         })
        EXPECT_EQ(move_target_refused(c.dragged, c.target), c.refused) << c.what;
}

TEST(Moves, PathsFollowTheFirstMatchingPair) {
    // The order matters: "/a/x.txt" matches the first pair as a child and the second exactly, and
    // the first one decides.
    const std::vector<std::pair<std::string, std::string>> moved{{"/a", "/b/a"}, {"/a/x.txt", "/elsewhere"},
                                                                  {"/c.txt", "/d/c.txt"}};
    EXPECT_EQ(remap_moved_path(moved, "/a/x.txt"), "/b/a/x.txt");  // prefix of an earlier pair wins
    EXPECT_EQ(remap_moved_path(moved, "/a"), "/b/a");
    EXPECT_EQ(remap_moved_path(moved, "/c.txt"), "/d/c.txt");
    // Sharing leading characters is not enough: after "/a" the path must end or go on with a
    // slash.
    EXPECT_EQ(remap_moved_path(moved, "/ab"), std::nullopt);
    EXPECT_EQ(remap_moved_path(moved, "/c.txt2"), std::nullopt);
}

TEST(Moves, TheNotificationNamesTheFolder) {
    const config::HostProfile profile;
    FilesViewState view(profile);
    // The selected path is not among the moved ones, yet the selection is cleared after the move.
    view.selection = {"/x"};
    const FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};
    session::SessionEvent into_root = session::events::MovedOrCopied{"/", {{"/a/1", "/1"}, {"/a/2", "/2"}, {"/a/3", "/3"}}, {}};
    const auto notice = apply_sftp_event(view, into_root, tasks);
    // The three plural forms are separated by bars. The form for 3 is picked first, and only then
    // are the number and folder filled in.
    const std::string key =
        "{n} объект перемещён в «{dir}»|{n} объекта перемещены в «{dir}»|{n} объектов перемещены в «{dir}»";
    EXPECT_EQ(notice, (session::Notice{i18n::tr_args(i18n::tr_plural(key, 3), {{"n", "3"}, {"dir", "/"}}), false}));
    EXPECT_TRUE(view.selection.empty());

    session::SessionEvent partly = session::events::MovedOrCopied{"/srv/b/", {{"/a/1", "/srv/b/1"}}, {{"2", "занято"}}};
    // When some entries fail, the text gives both counts and the first failure with its reason,
    // and the notice is marked as an error.
    const auto failed = apply_sftp_event(view, partly, tasks);
    EXPECT_EQ(failed, (session::Notice{i18n::tr("Перемещено: {n}, не удалось: {failed}. {name}: {e}",
                                                {{"n", "1"}, {"failed", "1"}, {"name", "2"}, {"e", "занято"}}),
                                       true}));
}

TEST(OpenInTerminal, TheCdLine) {
    // Inside single quotes a quote cannot be escaped, so the string is closed, an escaped quote is
    // added and a new string is opened. The final carriage return acts as the Enter key.
    EXPECT_EQ(terminal_cd_line("/srv/it's here"), "cd '/srv/it'\\''s here'\r");
    // The "./" in front keeps cd from reading the name as options.
    EXPECT_EQ(terminal_cd_line("-rf"), "cd './-rf'\r");
    EXPECT_EQ(terminal_cd_line("/tmp/Папка É"), "cd '/tmp/Папка É'\r");
    // Control characters give no line at all. The terminal would take a carriage return or newline
    // as Enter and run what follows as a command; escape and delete are refused too. Letters
    // outside ASCII are fine, as the case above shows.
    for (const char* bad : {"/tmp/a\rrm -rf ~", "/tmp/\x1b[A", "/tmp/\x7f", "/tmp/a\nb"})
        EXPECT_EQ(terminal_cd_line(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace skelvane::ui
