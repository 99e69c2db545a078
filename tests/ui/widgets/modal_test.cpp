#include "ui/widgets/modal.hpp"

#include <gtest/gtest.h>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/message_dialog.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette P = palette_from_theme(style::theme_or_default(""));

struct ModalRig {
    testing::HeadlessUi ui{testing::HeadlessOptions{.frame_seconds = 0.01}};
    bool open = true;
    ModalFrame last;
    ModalResponse response;

    std::function<void()> draw() {
        return [this] {
            in_window([] { ImGui::TextUnformatted("behind"); }, {1200, 760});
            if (!open) return;
            last = modal_backdrop(*ImGui::GetCurrentContext(), "host-dialog");
            response = show_modal(
                last, [] { dialog_title("Новый хост"); }, 300.0f);
        };
    }
};

TEST(Modal, FadesInOverSixteenHundredthsEachTimeItOpens) {
    ModalRig rig;
    rig.ui.frame(rig.draw());
    EXPECT_EQ(rig.last.backdrop, TRANSPARENT);
    EXPECT_EQ(rig.last.frame.fill, TRANSPARENT);
    EXPECT_EQ(rig.last.frame.shadow.color, TRANSPARENT);
    rig.ui.advance(0.2);
    rig.ui.frame(rig.draw());
    EXPECT_EQ(rig.last.backdrop, black(140));
    EXPECT_EQ(rig.last.frame.fill, P.surface);
    EXPECT_EQ(rig.last.frame.border, P.surface_hover);
    EXPECT_EQ(rig.last.frame.shadow.color, black(130));
    // Dimmed right up to every edge of the window.
    for (ImVec2 at : {ImVec2(0.5f, 0.5f), ImVec2(0.5f, 380), ImVec2(1199.5f, 380), ImVec2(600, 759.5f)})
        EXPECT_EQ(rig.ui.fill_colour_at(at), IM_COL32(0, 0, 0, 140)) << at.x << "," << at.y;
    EXPECT_EQ(rig.ui.fill_colour_at({600, 380}), straight_color(P.surface));
    EXPECT_TRUE(rig.ui.find_text("Новый хост"));

    rig.open = false;
    rig.ui.frame(rig.draw());
    EXPECT_NE(rig.ui.fill_colour_at({5, 5}), IM_COL32(0, 0, 0, 140));
    rig.open = true;
    rig.ui.frame(rig.draw());
    EXPECT_EQ(rig.last.backdrop, TRANSPARENT);
}

TEST(Modal, EscapeAndBackdropClicksAskToClose) {
    ModalRig rig;
    rig.ui.frames(3, rig.draw());
    EXPECT_FALSE(rig.response.should_close());
    rig.ui.key(SDL_SCANCODE_ESCAPE, true);
    rig.ui.frame(rig.draw());
    EXPECT_TRUE(rig.response.escape_pressed);
    rig.ui.key(SDL_SCANCODE_ESCAPE, false);
    rig.ui.frame(rig.draw());
    EXPECT_FALSE(rig.response.should_close());

    // Inside the dialog a click is the dialog's; outside, the backdrop's.
    bool backdrop_clicked = false;
    auto watch = [&] {
        rig.draw()();
        backdrop_clicked |= rig.response.backdrop_clicked;
    };
    rig.ui.click({600, 380}, watch);
    EXPECT_FALSE(backdrop_clicked);
    rig.ui.click({20, 20}, watch);
    EXPECT_TRUE(backdrop_clicked);
}

TEST(Modal, BackdropTakesThePointerFromWindowsBehind) {
    ModalRig rig;
    bool behind_hovered = false;
    auto draw = [&] {
        in_window(
            [&] {
                ImGui::Button("behind", {200, 200});
                behind_hovered = ImGui::IsItemHovered();
            },
            {1200, 760});
        rig.response = show_modal(modal_backdrop(*ImGui::GetCurrentContext(), "x"), [] { dialog_title("X"); });
    };
    rig.ui.mouse_move({50, 50});
    rig.ui.frames(3, draw);
    EXPECT_FALSE(behind_hovered);
}

TEST(MessageDialog, ClosingButtonIsRightmostAndAnswersConfirm) {
    i18n::set_current_language(i18n::Language::English);
    ModalRig rig;
    std::optional<MessageAnswer> answer;
    auto draw = [&] {
        show_modal(
            modal_backdrop(*ImGui::GetCurrentContext(), "confirm-close"),
            [&] {
                message_dialog(MessageDialog{
                    .title = "Закрыть сессию?",
                    .message = "Есть незавершённые передачи файлов или несохранённые изменения в редакторе.",
                    .answer = &answer,
                });
            },
            260.0f);
    };
    rig.ui.frames(3, draw);
    const auto close = rig.ui.find_text("Close");
    const auto cancel = rig.ui.find_text("Cancel");
    ASSERT_TRUE(close);
    ASSERT_TRUE(cancel);
    EXPECT_GT(close->min.x, cancel->max.x);
    EXPECT_EQ(close->min.y, cancel->min.y);
    // The message wraps inside the dialog's width.
    int message_lines = 0;
    for (const auto& run : rig.ui.texts())
        message_lines += run.text.find("Close") == std::string::npos && run.min.y > 0;
    EXPECT_GE(message_lines, 3);

    rig.ui.click({(cancel->min.x + cancel->max.x) / 2, (cancel->min.y + cancel->max.y) / 2}, draw);
    EXPECT_EQ(answer, MessageAnswer::Cancel);
    answer.reset();
    rig.ui.frame(draw);
    EXPECT_FALSE(answer);
    rig.ui.click({(close->min.x + close->max.x) / 2, (close->min.y + close->max.y) / 2}, draw);
    EXPECT_EQ(answer, MessageAnswer::Confirm);
    i18n::set_current_language(i18n::Language::Russian);
}

}  // namespace
}  // namespace skelvane::ui
