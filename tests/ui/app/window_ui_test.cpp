// One window's frame, drawn headlessly: the tab bar, the home screen, the
// window shortcuts, close handling and notices.
#include "ui/app/window_ui.hpp"

#include <gtest/gtest.h>

#include "i18n/i18n.hpp"
#include "style/themes.hpp"
#include "ui/app/app_frame.hpp"
#include "ui/app/test_app.hpp"
#include "ui/style/palette.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui::app {
namespace {

using skelvane::testing::TempDir;
using testing::make_state;
using testing::test_services;
using testing::toast_texts;
using testing::Wakes;
using ui::testing::HeadlessUi;

// Draws window 0 of a private application state headlessly and checks what appears and what the
// input changes in the state. As in a running program, a frame applies events, draws and then
// manages windows, so shortcuts and clicks that file a request show their result after the frame
// that took them. Some tests go below this and call the close handling or the label cutting
// directly, without drawing.
class WindowUiTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::set_current_language(i18n::Language::English); }

    // The window input is copied into the closure, so each frame run with it sees the same
    // position and close request.
    std::function<void()> frame(WindowFrame window_frame = {}) {
        return [this, window_frame] {
            process_events(*state, *ImGui::GetCurrentContext());
            draw_window(*state, 0, window_frame);
            manage_windows(*state, 0);
        };
    }
    // Reports a missing label as a failure and returns (0, 0), so the test goes on with a point
    // that is not the label's.
    ImVec2 centre_of(std::string_view text) {
        auto found = ui.find_exact(text);
        EXPECT_TRUE(found) << text;
        return found ? found->centre() : ImVec2();
    }

    TempDir dir;
    Wakes wakes;
    std::unique_ptr<AppState> state = make_state(test_services(dir.path(), wakes));
    HeadlessUi ui;
};

TEST_F(WindowUiTest, TheRootWindowShowsItsTabBarAndTheHomeScreenInTheTheme) {
    state->settings.theme = "Velmor Light";
    ASSERT_TRUE(style::theme_by_name("Velmor Light"));
    // Filed before any frame has run; it must wait and then appear in the root window.
    queue_notice(*state, {"queued before the first frame", false});
    ui.frames(2, frame());

    const auto title = ui.find_text("Skelvane");
    ASSERT_TRUE(title);
    // Title and hosts tab both have to end above the bar's lower edge, with the tab to the right
    // of the title.
    EXPECT_LT(title->max.y, TAB_BAR_HEIGHT);
    const auto hosts_tab = ui.find_text(i18n::tr("🖧 Серверы"));
    ASSERT_TRUE(hosts_tab);
    EXPECT_GT(hosts_tab->min.x, title->max.x);
    EXPECT_LT(hosts_tab->max.y, TAB_BAR_HEIGHT);
    // The home screen below it.
    EXPECT_TRUE(ui.find_text(i18n::tr("Подключиться")));
    EXPECT_EQ(state->applied_theme, "Velmor Light");
    const UiPalette p = palette_from_theme(*style::theme_by_name("Velmor Light"));
    // Samples one point near the bottom that is expected to show bare panel. A layout that draws
    // something there breaks this check without the theme being wrong.
    EXPECT_EQ(ui.fill_colour_at(ImVec2(600, 740)), IM_COL32(p.panel.r, p.panel.g, p.panel.b, 255));
    EXPECT_EQ(toast_texts(state->windows.front()), std::vector<std::string>{"queued before the first frame"});
}

TEST_F(WindowUiTest, ThePickedThemeShowsWhileTheSettingsDialogIsOpenAndGoesWithIt) {
    ui.frames(2, frame());
    open_settings_dialog(*state, 0);
    // Changes the dialog's draft only; the saved settings keep their theme, yet the window already
    // has to show the picked one.
    state->settings_edit->theme = "Velmor Light";
    ui.frames(2, frame());
    // Under the dialog's backdrop: the window's installed palette.
    EXPECT_EQ(cached_palette(*ui.context()), palette_from_theme(*style::theme_by_name("Velmor Light")));
    // Dropping the draft closes the dialog without saving, so the theme falls back to the one in
    // the settings.
    state->settings_edit.reset();
    ui.frames(2, frame());
    const UiPalette dark = palette_from_theme(style::all_themes().front());
    EXPECT_EQ(ui.fill_colour_at(ImVec2(600, 740)), IM_COL32(dark.panel.r, dark.panel.g, dark.panel.b, 255));
    EXPECT_EQ(state->applied_theme, state->settings.theme);
}

TEST_F(WindowUiTest, TheSettingsButtonOpensTheDialogInThisWindow) {
    ui.frames(2, frame());
    // Clicked by position and not by label: x comes to 1173, at half the height of the bar. Moving
    // the button means changing this point.
    ui.click(ImVec2(1200 - 6 - 6 - 15, TAB_BAR_HEIGHT / 2), frame());
    ASSERT_TRUE(state->settings_edit);
    // The dialog starts from a copy equal to the current settings, and the window that opened it
    // is recorded as its owner.
    EXPECT_EQ(*state->settings_edit, state->settings);
    EXPECT_EQ(state->settings_owner, 0u);
    ui.frames(2, frame());
    EXPECT_TRUE(ui.find_text(i18n::tr("Настройки")));
}

TEST_F(WindowUiTest, HomeScreenRequestsReachTheWindow) {
    ui.frames(2, frame());
    ui.click(centre_of(i18n::tr("+ Новый сервер")), frame());
    ASSERT_TRUE(state->windows.front().host_dialog);
    EXPECT_TRUE(state->windows.front().host_dialog->is_new);
}

TEST_F(WindowUiTest, CtrlShiftKOpensThePaletteWhoseActionsReachTheWindow) {
    ui.frames(2, frame());
    // Both modifiers go down before the key and up after it, so the frame run by the press sees
    // the whole combination.
    auto press_ctrl_shift = [&](SDL_Scancode key) {
        ui.key(SDL_SCANCODE_LCTRL, true);
        ui.key(SDL_SCANCODE_LSHIFT, true);
        ui.press(key, frame());
        ui.key(SDL_SCANCODE_LSHIFT, false);
        ui.key(SDL_SCANCODE_LCTRL, false);
    };
    press_ctrl_shift(SDL_SCANCODE_K);
    EXPECT_FALSE(state->windows.front().palette.closed());
    // The same shortcut closes the palette when it is open.
    press_ctrl_shift(SDL_SCANCODE_K);
    EXPECT_TRUE(state->windows.front().palette.closed());

    // Typed, then chosen with Enter: the settings open in this window.
    press_ctrl_shift(SDL_SCANCODE_K);
    ui.frames(2, frame());
    // The typed label narrows the list, and the frames after it let the palette take in the text
    // before Enter chooses.
    ui.text(i18n::tr("Настройки"));
    ui.frames(2, frame());
    ui.press(SDL_SCANCODE_RETURN, frame());
    ui.frames(1, frame());
    EXPECT_TRUE(state->windows.front().palette.closed());
    EXPECT_TRUE(state->settings_edit);
    EXPECT_EQ(state->settings_owner, 0u);
}

TEST_F(WindowUiTest, CtrlShiftNOpensANewWindowBesideThisOne) {
    ui.frames(2, frame());
    ui.key(SDL_SCANCODE_LCTRL, true);
    ui.key(SDL_SCANCODE_LSHIFT, true);
    ui.press(SDL_SCANCODE_N, frame({.outer_position = ImVec2(100, 50)}));
    ASSERT_EQ(state->windows.size(), 2u);
    EXPECT_EQ(state->windows[1].number, 1u);
    // The new window is shifted by 32 points from the outer position of this one: 100 becomes 132
    // and 50 becomes 82.
    EXPECT_EQ(state->windows[1].initial_position->x, 132.0f);
    EXPECT_EQ(state->windows[1].initial_position->y, 82.0f);
}

TEST_F(WindowUiTest, AnOsCloseClosesAWindowWithoutUnfinishedWork) {
    ui.frames(1, frame({.os_close_requested = true}));
    // The root window was the last: the program ends, the record stays.
    EXPECT_FALSE(state->windows.front().closed);

    // Built outside the state, so the close handling runs alone and nothing is drawn or removed in
    // between.
    AppWindow window(1, state->routes);
    // The second argument says that there is unfinished work: the first request only raises the
    // question.
    handle_close_request(window, true);
    EXPECT_TRUE(window.ask_close);
    EXPECT_FALSE(window.closed);
    handle_close_request(window, true);  // while the question shows
    EXPECT_FALSE(window.closed);
    // Sets the fields as a confirmed question leaves them; with the confirmation in place, the
    // same request closes the window despite the work.
    window.ask_close = false;
    window.close_confirmed = true;
    handle_close_request(window, true);
    EXPECT_TRUE(window.closed);

    AppWindow idle(2, state->routes);
    // Without unfinished work no question is needed and the first request closes the window.
    handle_close_request(idle, false);
    EXPECT_TRUE(idle.closed);
}

TEST(TabLabel, LongTitlesAreCutAt25Characters) {
    const std::string twenty_six(26, 'a');
    // 26 characters stay whole, since 25 and an ellipsis would be just as long. Cutting starts at
    // 27.
    EXPECT_EQ(tab_label(twenty_six), twenty_six);
    EXPECT_EQ(tab_label(std::string(27, 'b')), std::string(25, 'b') + "…");
    // Characters, not bytes.
    std::string cyrillic;
    // This letter takes two bytes in UTF-8, so the title has 27 characters in 54 bytes; counting
    // bytes would cut it far too early or through the middle of a letter.
    for (int i = 0; i < 27; ++i) cyrillic += "ж";
    std::string cut;
    for (int i = 0; i < 25; ++i) cut += "ж";
    EXPECT_EQ(tab_label(cyrillic), cut + "…");
    EXPECT_EQ(tab_label(""), "");
    // A cut that ends in blanks drops them.
    EXPECT_EQ(tab_label("deploy@web-frontend-07 : /var/www/html"), "deploy@web-frontend-07 :…");
    // Here 22 characters are followed by two spaces and a tab, which fill the 25; all three go,
    // not just the last.
    EXPECT_EQ(tab_label("deploy@web-frontend-07  \t /var/www/html"), "deploy@web-frontend-07…");
}

}  // namespace
}  // namespace skelvane::ui::app
