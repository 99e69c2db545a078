// A session tab against the real server, typed into through its view in
// headless frames: a pager on the alternate screen scrolled by the wheel,
// and a file edited in vim.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "ui/session/session_bar.hpp"
#include "ui/session/session_rig.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::testing {
namespace {

// Plays a user at the window: a test connects the rig, then queues text, keys or wheel steps on
// the headless UI, and frames built by draw() hand them to the session view. Because the program
// at the other end answers in its own time, run_until() applies the rig's events before each frame
// and polls a condition. The alternate-screen flag tells when a full-screen program has taken over
// or left.
struct EndToEnd : ::testing::Test {
    SessionRig rig;
    ui::Session s = rig.make_session();
    ui::testing::HeadlessUi ui{ui::testing::HeadlessOptions{.display_size = {900, 500}}};

    std::function<void()> draw() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({900, 500});
            ImGui::Begin("e2e", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ui::session_view(s, rig.ctx);
            ImGui::End();
        };
    }
    // Frames and events until `done`.
    template <class Done>
    bool run_until(Done done) {
        return wait_until([&] {
            rig.apply(s);
            ui.frame(draw());
            return done();
        });
    }
    bool screen_shows(std::string_view text) {
        return run_until([&] {
            // Matches within a single row, so text wrapped over two rows is not found.
            for (auto& row : terminal::testing::screen(s.terminal))
                if (row.find(text) != std::string::npos) return true;
            return false;
        });
    }
    void type(std::string_view text) {
        ui.text(text);
        ui.frame(draw());
    }
    void press(SDL_Scancode key) { ui.press(key, draw()); }
};

TEST_F(EndToEnd, APagerOnTheAlternateScreenScrollsWithTheWheelAndQuits) {
    ASSERT_TRUE(rig.connect(s));
    ui.frames(2, draw());
    ASSERT_TRUE(screen_shows("$")) << SessionRig::text(s);
    type("seq 1 500 | less");
    press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(run_until([&] { return s.terminal.modes().alt_screen; })) << SessionRig::text(s);
    // The mode can change before the page is drawn; the prompt shows that row 0 is ready to read.
    ASSERT_TRUE(screen_shows(":")) << SessionRig::text(s);
    EXPECT_EQ(terminal::testing::row_text(s.terminal, 0), "1");

    ui.mouse_move({200, 200});
    ui.wheel(-3);  // towards newer output: three lines down in the pager
    ASSERT_TRUE(run_until([&] { return terminal::testing::row_text(s.terminal, 0) == "4"; }))
        << SessionRig::text(s);
    // Zero means the view did not move into its own scrollback: the wheel went to the pager.
    EXPECT_EQ(s.terminal.display_offset(), 0);

    type("q");
    ASSERT_TRUE(run_until([&] { return !s.terminal.modes().alt_screen; }));
}

TEST_F(EndToEnd, AFileIsEditedInVim) {
    ASSERT_TRUE(rig.connect(s));
    ui.frames(2, draw());
    type("cd /tmp && rm -f skelvane-e2e.txt && vim -u NONE -N skelvane-e2e.txt");
    press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(run_until([&] { return s.terminal.modes().alt_screen; })) << SessionRig::text(s);
    ASSERT_TRUE(screen_shows("skelvane-e2e.txt")) << SessionRig::text(s);
    // The leading i enters insert mode and is not part of the text; Escape then makes :wq a
    // command.
    type("ihello from the view");
    press(SDL_SCANCODE_ESCAPE);
    type(":wq");
    press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(run_until([&] { return !s.terminal.modes().alt_screen; })) << SessionRig::text(s);
    type("cat skelvane-e2e.txt; rm -f skelvane-e2e.txt");
    press(SDL_SCANCODE_RETURN);
    // The typed command does not contain this text, so a match comes from the saved file.
    ASSERT_TRUE(screen_shows("hello from the view")) << SessionRig::text(s);
}

}  // namespace
}  // namespace skelvane::testing
