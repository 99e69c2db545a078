#include "ui/widgets/buttons.hpp"

#include <gtest/gtest.h>

#include "ui/style/im_color.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette DEFAULT_PALETTE = palette_from_theme(style::theme_or_default(""));

TEST(PrimaryButton, VeilAppearsWithHoverAndTheClickIsReported) {
    testing::HeadlessUi ui;
    Response r;
    int clicks = 0;
    auto draw = [&] {
        in_window([&] {
            r = primary_button("Сохранить");
            clicks += r.clicked;
        });
    };
    ui.frames(2, draw);
    EXPECT_GE(r.rect.GetHeight(), 32.0f);
    const ImVec2 inside{r.rect.Min.x + 4.0f, r.rect.GetCenter().y};
    EXPECT_EQ(ui.fill_colour_at(inside), straight_color(DEFAULT_PALETTE.accent));
    EXPECT_EQ(ui.find_text("Сохранить")->colour, straight_color(DEFAULT_PALETTE.accent_text));

    ui.mouse_move(inside);
    ui.advance(1.0);
    ui.frames(2, draw);
    EXPECT_EQ(ui.fill_colour_at(inside), IM_COL32(255, 255, 255, 22));
    ui.click(inside, draw);
    EXPECT_EQ(clicks, 1);
}

TEST(SecondaryAndDangerButtons, TakeTheirFills) {
    testing::HeadlessUi ui;
    Response secondary;
    Response danger;
    auto draw = [&] {
        in_window([&] {
            secondary = secondary_button("Отмена");
            danger = danger_button("Удалить");
        });
    };
    ui.frames(2, draw);
    auto inside = [](const Response& r) { return ImVec2(r.rect.Min.x + 4.0f, r.rect.GetCenter().y); };
    EXPECT_EQ(ui.fill_colour_at(inside(secondary)),
              straight_color(mix(DEFAULT_PALETTE.panel, DEFAULT_PALETTE.text, 0.07f)));
    EXPECT_EQ(ui.fill_colour_at(inside(danger)), straight_color(DEFAULT_PALETTE.danger));
    EXPECT_EQ(ui.find_text("Удалить")->colour, IM_COL32_WHITE);
    EXPECT_EQ(std::string_view(ui.find_text("Удалить")->font->ConfigData->Name), "inter-semibold");
}

TEST(IconButton, ThirtySquareWithTooltipAndNothingDrawnOutOfView) {
    testing::HeadlessUi ui;
    Response visible;
    Response hidden;
    auto draw = [&] {
        in_window([&] {
            visible = icon_button("⟳", "Обновить");
            ImGui::SetCursorPosY(1000.0f);
            hidden = icon_button("⟳", "Скрытая");
        });
    };
    ui.frames(2, draw);
    EXPECT_EQ(visible.rect.GetWidth(), 30.0f);
    EXPECT_EQ(visible.rect.GetHeight(), 30.0f);
    EXPECT_EQ(hidden.rect.GetWidth(), 30.0f);
    EXPECT_FALSE(hidden.visible);
    EXPECT_EQ(ui.find_text("⟳")->colour, straight_color(DEFAULT_PALETTE.text_muted));

    ui.mouse_move(visible.rect.GetCenter());
    ui.advance(1.0);
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("Обновить"));
    EXPECT_EQ(ui.find_text("⟳")->colour, straight_color(DEFAULT_PALETTE.text));
}

TEST(IconButton, ItsTooltipKeepsAMarginAndStaysInsideTheWindow) {
    // At the window's right edge, drawn where a view has no padding.
    testing::HeadlessUi ui;
    auto draw = [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        testing::in_window(
            [] {
                ImGui::SetCursorScreenPos({1200 - 30, 100});
                icon_button("✏", "Enter a path on the server");
            },
            {1200, 760});
        ImGui::PopStyleVar();
    };
    ui.mouse_move({1200 - 12, 115});
    ui.frames(3, draw);
    const auto tip = ui.find_exact("Enter a path on the server");
    ASSERT_TRUE(tip);
    const ImRect box = ui.fill_extent({tip->min.x - 2, tip->line_middle()});
    EXPECT_LE(box.Max.x, 1200 - 4.0f) << "a few points from the window's edge";
    EXPECT_GE(tip->min.x - box.Min.x, 6.0f);
    EXPECT_GE(box.Max.x - tip->max.x, 6.0f);
}

TEST(SectionHeading, UpperCasesCyrillic) {
    testing::HeadlessUi ui;
    ui.frames(2, [] { in_window([] { section_heading("Подключение"); }); });
    // Letter spacing may read back as spaces between some letters.
    const auto heading = ui.find_text("П");
    ASSERT_TRUE(heading);
    std::string letters = heading->text;
    std::erase(letters, ' ');
    EXPECT_EQ(letters, "ПОДКЛЮЧЕНИЕ");
    EXPECT_EQ(heading->colour, straight_color(DEFAULT_PALETTE.text_muted));
    EXPECT_EQ(unicode_upper("straße ёж"), "STRASSE ЁЖ");
}

TEST(CardFrame, ShadowFollowsClampedHoverWhileTheBorderDoesNot) {
    const UiPalette p = DEFAULT_PALETTE;
    const FrameStyle rest = lerp_card_colors(p, 0.0f);
    EXPECT_EQ(rest.shadow.offset_y, 3.0f);
    EXPECT_EQ(rest.shadow.blur, 12.0f);
    EXPECT_EQ(rest.shadow.color, black(70));
    const FrameStyle hovered = lerp_card_colors(p, 1.0f);
    EXPECT_EQ(hovered.shadow.offset_y, 10.0f);
    EXPECT_EQ(hovered.shadow.blur, 28.0f);
    EXPECT_EQ(hovered.shadow.color, black(110));
    EXPECT_EQ(hovered.border, mix(p.surface_hover, p.accent, 0.6f));

    const FrameStyle beyond = lerp_card_colors(p, 2.0f);
    EXPECT_EQ(beyond.shadow.offset_y, hovered.shadow.offset_y);
    EXPECT_EQ(beyond.border,
              mix(p.surface_hover, mix(p.surface_hover, mix(p.surface_hover, p.accent, 0.6f), 2.0f), 1.0f));
    EXPECT_EQ(lerp_card_colors(palette_from_theme(style::theme_or_default("Velmor Light")), 0.0f).shadow.color,
              black(22));
}

TEST(StatusDotAndPill, DrawInTheirColours) {
    testing::HeadlessUi ui;
    const UiPalette p = DEFAULT_PALETTE;
    ImVec2 dot;
    Response pill;
    ui.frames(2, [&] {
        in_window([&] {
            dot = ImGui::GetCursorScreenPos();
            status_dot(p.success);
            pill = pill_label("SSH", p.accent);
        });
    });
    EXPECT_EQ(ui.fill_colour_at({dot.x + 5.0f, dot.y + 5.0f}), straight_color(p.success));
    EXPECT_EQ(ui.find_text("SSH")->colour, straight_color(p.accent));
    EXPECT_EQ(ui.fill_colour_at({pill.rect.Min.x + 6.0f, pill.rect.GetCenter().y}),
              straight_color(fade(p.accent, 0.16f)));
}

}  // namespace
}  // namespace skelvane::ui
