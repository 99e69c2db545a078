#include "ui/widgets/fields.hpp"

#include <gtest/gtest.h>

#include "ui/style/im_color.hpp"
#include "ui/style/visuals.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/form_grid.hpp"
#include "ui/widgets/test_window.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette P = palette_from_theme(style::theme_or_default(""));

TEST(NumberField, ClampsWhenDrawnAndCutsDraggedAndTypedValues) {
    testing::HeadlessUi ui;
    std::uint64_t keepalive = 3600;
    std::uint16_t port = 0;
    ImRect keepalive_rect;
    ImRect port_rect;
    int changes = 0;
    auto draw = [&] {
        in_window([&] {
            changes +=
                number_field({.id = "##keepalive", .min = 0, .max = 600, .speed = 0.25f, .suffix = " с"}, keepalive);
            keepalive_rect = GImGui->LastItemData.Rect;
            number_field({.id = "##port", .min = 1, .max = 65535}, port);
            port_rect = GImGui->LastItemData.Rect;
        });
    };
    ui.frame(draw);
    EXPECT_EQ(keepalive, 600u);  // from the first frame
    EXPECT_EQ(port, 1u);
    EXPECT_GE(keepalive_rect.GetHeight(), 32.0f);
    ui.frame(draw);
    EXPECT_TRUE(ui.find_text("600 с"));
    EXPECT_EQ(ui.fill_colour_at({keepalive_rect.Max.x - 4, keepalive_rect.GetCenter().y}),
              straight_color(text_field_background(P)));

    // Dragging 40 points to the left at 0.25 a point: 10 less.
    const ImVec2 start = keepalive_rect.GetCenter();
    ui.mouse_move(start);
    ui.mouse_button(ImGuiMouseButton_Left, true);
    ui.frames(2, draw);
    for (int step = 1; step <= 4; ++step) {
        ui.mouse_move({start.x - 10.0f * static_cast<float>(step), start.y});
        ui.frame(draw);
    }
    ui.mouse_button(ImGuiMouseButton_Left, false);
    ui.frame(draw);
    EXPECT_EQ(keepalive, 590u);

    // Typed after a double click: beyond the range it stays at the end.
    ui.mouse_move(port_rect.GetCenter());
    for (int i = 0; i < 2; ++i) {
        ui.mouse_button(ImGuiMouseButton_Left, true);
        ui.frame(draw);
        ui.mouse_button(ImGuiMouseButton_Left, false);
        ui.frame(draw);
    }
    ui.key(SDL_SCANCODE_LCTRL, true);
    ui.press(SDL_SCANCODE_A, draw);
    ui.key(SDL_SCANCODE_LCTRL, false);
    ui.text("70000");
    ui.frame(draw);
    ui.press(SDL_SCANCODE_RETURN, draw);
    ui.frame(draw);
    EXPECT_EQ(port, 65535u);
    EXPECT_GT(changes, 0);
}

TEST(FieldCombo, OpensOnClickAndReportsTheChosenEntry) {
    testing::HeadlessUi ui;
    int value = 0;
    ImRect combo;
    const char* names[] = {"Пароль", "Приватный ключ", "SSH-агент"};
    auto draw = [&] {
        in_window([&] {
            const bool open = begin_field_combo("auth", names[value], 300.0f);
            combo = GImGui->LastItemData.Rect;
            if (open) {
                for (int i = 0; i < 3; ++i)
                    if (combo_entry(names[i], i == value)) value = i;
                end_field_combo();
            }
        });
    };
    ui.frames(2, draw);
    EXPECT_EQ(combo.GetWidth(), 300.0f);
    EXPECT_GE(combo.GetHeight(), 32.0f);
    EXPECT_FALSE(ui.find_text("SSH-агент"));
    ui.click(combo.GetCenter(), draw);
    ui.frames(2, draw);
    auto entry = ui.find_text("SSH-агент");
    ASSERT_TRUE(entry);
    ui.click({entry->min.x + 2, entry->min.y + 2}, draw);
    EXPECT_EQ(value, 2);
    ui.frames(2, draw);
    EXPECT_FALSE(ui.find_text("Приватный ключ"));  // closed again
}

TEST(FormGrid, LabelsShareOneColumnFromTheSecondFrame) {
    testing::HeadlessUi ui;
    std::vector<float> starts;
    auto draw = [&] {
        starts.clear();
        in_window([&] {
            FormGrid grid(ImGui::GetID("grid"), 12.0f, 8.0f);
            for (const char* name : {"Имя", "Очень длинная подпись", "Порт"}) {
                grid.row(name);
                starts.push_back(ImGui::GetCursorScreenPos().x);
                label("x", body_font(), P.text);
            }
        });
    };
    ui.frames(2, draw);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], starts[1]);
    EXPECT_EQ(starts[1], starts[2]);
    const auto wide = ui.find_text("Очень длинная подпись");
    ASSERT_TRUE(wide);
    EXPECT_NEAR(starts[0], wide->max.x + 12.0f, 2.0f);
}

}  // namespace
}  // namespace skelvane::ui
