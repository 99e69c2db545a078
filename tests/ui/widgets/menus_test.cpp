#include "ui/widgets/menus.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "ui/style/apply_theme.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/visuals.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using testing::in_window;

const UiPalette DEFAULT_PALETTE = palette_from_theme(style::theme_or_default(""));

// Where the last frame drew in the mark's colour inside the box centred on `c`.
std::optional<ImRect> mark_extent(const testing::HeadlessUi& ui, ImVec2 c) {
    const ImU32 colour = im_color(widget_look(DEFAULT_PALETTE, WidgetState::Inactive).fg);
    const ImRect box(c.x - CHECKBOX_ICON / 2, c.y - CHECKBOX_ICON / 2, c.x + CHECKBOX_ICON / 2,
                     c.y + CHECKBOX_ICON / 2);
    std::optional<ImRect> extent;
    const ImDrawData& data = ui.draw_data();
    for (int l = 0; l < data.CmdListsCount; ++l)
        for (const ImDrawVert& v : data.CmdLists[l]->VtxBuffer) {
            if (v.col != colour || !box.Contains(v.pos)) continue;
            if (!extent) extent = ImRect(v.pos, v.pos);
            extent->Add(v.pos);
        }
    return extent;
}

TEST(Checkbox, ASixteenPointBoxWithANinePointMarkThatAClickSets) {
    testing::HeadlessUi ui;
    bool value = false;
    Response r;
    auto draw = [&] { in_window([&] { r = checkbox("Показывать скрытые файлы", value); }); };
    ui.frames(2, draw);
    EXPECT_GE(r.rect.GetHeight(), INTERACT_HEIGHT);
    const UiPalette& p = DEFAULT_PALETTE;
    const ImVec2 c(r.rect.Min.x + CHECKBOX_ICON / 2, r.rect.GetCenter().y);
    const ImU32 box = straight_color(widget_look(p, WidgetState::Inactive).bg_fill);
    EXPECT_EQ(ui.fill_colour_at({c.x, c.y}), box);
    EXPECT_EQ(ui.fill_colour_at({r.rect.Min.x + CHECKBOX_ICON - 1.5f, c.y}), box);
    EXPECT_NE(ui.fill_colour_at({r.rect.Min.x + CHECKBOX_ICON + 0.5f, c.y}), box);
    ASSERT_TRUE(ui.find_text("Показывать скрытые файлы"));
    EXPECT_GT(ui.find_text("Показывать скрытые файлы")->min.x, r.rect.Min.x + CHECKBOX_ICON);
    EXPECT_FALSE(mark_extent(ui, c));

    ui.click(c, draw);
    EXPECT_TRUE(value);
    ui.mouse_move({500, 300});
    ui.frames(2, draw);
    auto mark = mark_extent(ui, c);
    ASSERT_TRUE(mark);
    // The stroke's joins and anti-aliased edge reach two points beyond at most.
    EXPECT_GE(mark->GetWidth(), CHECKBOX_MARK);
    EXPECT_LE(mark->GetWidth(), CHECKBOX_MARK + 4.0f);
    EXPECT_GE(mark->GetHeight(), CHECKBOX_MARK);
    EXPECT_LE(mark->GetHeight(), CHECKBOX_MARK + 4.0f);
}

TEST(Combo, TheOpenListIsAtMost320HighWithTheMenusMargin) {
    testing::HeadlessUi ui;
    ImRect combo;
    auto draw = [&] {
        in_window([&] {
            if (begin_combo("##sort", "name")) {
                for (int i = 0; i < 100; ++i) ImGui::Selectable(("item " + std::to_string(i)).c_str());
                ImGui::EndCombo();
            }
            combo = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        });
    };
    ui.frames(2, draw);
    ui.click(combo.GetCenter(), draw);
    ui.frames(2, draw);
    ASSERT_EQ(ui.context()->OpenPopupStack.Size, 1);
    const ImGuiWindow* list = ui.context()->OpenPopupStack[0].Window;
    ASSERT_NE(list, nullptr);
    EXPECT_LE(list->Size.y, COMBO_LIST_MAX_HEIGHT);
    EXPECT_GE(list->Size.y, COMBO_LIST_MAX_HEIGHT - 1.0f);  // 100 items would take far more
    EXPECT_EQ(list->WindowPadding.y, MENU_MARGIN);
}

TEST(Popup, MenusAndPopupsHaveAnInnerMarginOfEight) {
    testing::HeadlessUi ui;
    ImVec2 padding;
    ImVec2 window_padding;
    auto draw = [&] {
        refresh_theme(*ImGui::GetCurrentContext(), "", 1.0f);
        in_window([&] {
            window_padding = ImGui::GetStyle().WindowPadding;
            if (ImGui::IsWindowAppearing()) ImGui::OpenPopup("actions");
            if (begin_popup("actions")) {
                ImGui::Selectable("Переименовать");
                padding = ImGui::GetCurrentWindow()->WindowPadding;
                ImGui::EndPopup();
            }
        });
    };
    ui.frames(3, draw);
    EXPECT_EQ(padding.x, MENU_MARGIN);
    EXPECT_EQ(padding.y, MENU_MARGIN);
    EXPECT_EQ(window_padding.x, 18.0f) << "other windows keep theirs";
}

TEST(Dropdown, OpensUnderItsButtonOrAboveWhenThereIsNoRoomBelow) {
    struct Case {
        const char* where;
        ImVec2 button_at;
        bool below;
        bool right_aligned;
    };
    for (const Case& c : {Case{"top left", {40, 40}, true, false}, Case{"top right", {1100, 40}, true, true},
                          Case{"bottom left", {40, 700}, false, false}, Case{"bottom right", {1100, 700}, false, true}}) {
        SCOPED_TRACE(c.where);
        testing::HeadlessUi ui;
        Response button;
        auto draw = [&] {
            in_window(
                [&] {
                    ImGui::SetCursorScreenPos(c.button_at);
                    button = allocate(ImGui::GetID("open"), {80, 32}, Sense::Click);
                    if (button.clicked) ImGui::OpenPopup("menu");
                    if (begin_dropdown_menu("menu", button.rect)) {
                        for (const char* item : {"Name", "Size", "Modified", "Kind", "Permissions"})
                            ImGui::MenuItem(item);
                        ImGui::EndPopup();
                    }
                },
                {1200, 760});
        };
        ui.frame(draw);
        ui.click(button.rect.GetCenter(), draw);
        ui.frames(2, draw);
        const auto popup = ui.popup_rect();
        ASSERT_TRUE(popup);
        if (c.below)
            EXPECT_EQ(popup->Min.y, button.rect.Max.y);
        else
            EXPECT_EQ(popup->Max.y, button.rect.Min.y);
        if (c.right_aligned)
            EXPECT_EQ(popup->Max.x, button.rect.Max.x);
        else
            EXPECT_EQ(popup->Min.x, button.rect.Min.x);
    }
}

}  // namespace
}  // namespace skelvane::ui
