#include "ui/widgets/text_input.hpp"

#include <gtest/gtest.h>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/style/visuals.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette P = palette_from_theme(style::theme_or_default(""));

TEST(TextInput, TypingEditsTheTextWhileFocused) {
    testing::HeadlessUi ui;
    std::string host = "ex";
    TextEditOutput out;
    auto draw = [&] {
        in_window([&] { out = text_input(TextEdit{.id = "##host", .text = &host, .hint = "", .desired_width = 300}); });
    };
    ui.frames(2, draw);
    EXPECT_EQ(out.response.rect.GetWidth(), 300.0f);
    EXPECT_GE(out.response.rect.GetHeight(), 32.0f);
    EXPECT_EQ(ui.fill_colour_at({out.response.rect.Max.x - 4.0f, out.response.rect.GetCenter().y}),
              straight_color(text_field_background(P)));

    ui.click(out.response.rect.GetCenter(), draw);
    ASSERT_TRUE(out.response.focused);
    ui.text("ample.org");
    ui.frame(draw);
    EXPECT_TRUE(out.response.changed);
    EXPECT_EQ(host, "example.org");
    ui.press(SDL_SCANCODE_RETURN, draw);
    EXPECT_FALSE(out.response.focused);
}

TEST(TextInput, DisabledFieldFillsHalfwayToThePanel) {
    testing::HeadlessUi ui;
    std::string text = "x";
    TextEditOutput out;
    ui.frames(2, [&] {
        in_window([&] {
            ImGui::BeginDisabled();
            out = text_input(TextEdit{.id = "##off", .text = &text, .hint = "", .desired_width = 200});
            ImGui::EndDisabled();
        });
    });
    EXPECT_FALSE(out.response.enabled);
    const auto fill = ui.fill_colour_at({out.response.rect.Max.x - 4.0f, out.response.rect.GetCenter().y});
    ASSERT_TRUE(fill);
    EXPECT_EQ(*fill & ~IM_COL32_A_MASK,
              straight_color(mix(text_field_background(P), P.panel, 0.5f)) & ~IM_COL32_A_MASK);
}

TEST(SecretField, EyeRevealsFromTheNextFrame) {
    testing::HeadlessUi ui;
    std::string secret = "hunter2";
    bool revealed = false;
    ImVec2 start;
    auto draw = [&] {
        in_window([&] {
            start = ImGui::GetCursorScreenPos();
            secret_field("##password", "Пароль", secret, revealed, "Показать пароль");
        });
    };
    ui.frames(2, draw);
    EXPECT_FALSE(ui.find_text("hunter2"));
    // Field, spacing and eye: 300 points.
    const ImVec2 eye{start.x + 300.0f - 15.0f, start.y + 15.0f};
    ui.mouse_move(eye);
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("Показать пароль"));
    ui.click(eye, draw);
    EXPECT_TRUE(revealed);
    ui.frame(draw);
    EXPECT_TRUE(ui.find_text("hunter2"));
    ui.click(eye, draw);
    EXPECT_FALSE(revealed);
    ui.frame(draw);
    EXPECT_FALSE(ui.find_text("hunter2"));
}

// A hint is read whole: inside the field when it fits, else under the row
// within its 300 points; typing hides it either way.
TEST(SecretField, EveryHintIsShownWhole) {
    for (const std::string hint : {"Пароль", "не удалось прочитать сохранённый — оставьте пустым, чтобы не менять"}) {
        SCOPED_TRACE(hint);
        testing::HeadlessUi ui;
        std::string secret;
        bool revealed = false;
        ImVec2 start;
        auto draw = [&] {
            in_window([&] {
                ImGui::SetCursorPosX(50.0f);  // as in a form's second column
                start = ImGui::GetCursorScreenPos();
                secret_field("##password", hint, secret, revealed, "Показать пароль");
            });
        };
        ui.frames(2, draw);
        // The line may wrap: its first word stands whole, inside the row.
        const std::string first_word = hint.substr(0, hint.find(' '));
        const auto shown = ui.find_text(first_word);
        ASSERT_TRUE(shown);
        EXPECT_GE(shown->min.x, start.x);
        EXPECT_LE(shown->max.x, start.x + 300.0f);
        const std::string last_word = hint.substr(hint.rfind(' ') + 1);
        const auto end = ui.find_text(last_word);
        ASSERT_TRUE(end);
        EXPECT_LE(end->max.x, start.x + 300.0f);
        secret = "x";
        ui.frames(2, draw);
        EXPECT_FALSE(ui.find_text(last_word));
    }
}

}  // namespace
}  // namespace skelvane::ui
