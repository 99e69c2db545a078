/*
 * Draws one tab of the strip and reports what the user did with it, leaving the tab list to the
 * caller. Layout comes first, then the close button, the tab's own button behaviour, the drag, the
 * painting and the context menu, and their results are gathered in one TabResponse. A drag lasts
 * several frames, so its state lives in temporary memory: it is loaded before the pointer is
 * examined and stored again once this frame's drag state is known.
 */
#include "ui/app/tab_button.hpp"

#include <algorithm>

#include "i18n/i18n.hpp"
#include "ui/app/window_colours.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::app {
namespace {

constexpr float CORNER = 9.0f;
constexpr float CLOSE_SIDE = 18.0f;

// The drag of one tab, kept in the context's temporary memory under the
// tab's id with "grab".
struct TabDrag {
    bool active = false;
    ImVec2 grab_offset{};
    ImVec2 pointer{};
};

// The five values take the key and the four numbers after it, in the same order as in store_drag.
// Values never stored read as 0, so a tab starts out not dragged.
TabDrag load_drag(ImGuiID key) {
    const ImGuiStorage& memory = temp_memory();
    TabDrag drag;
    drag.active = load_i32(memory, key).value_or(0) == 1;
    drag.grab_offset = {load_f32(memory, key + 1).value_or(0), load_f32(memory, key + 2).value_or(0)};
    drag.pointer = {load_f32(memory, key + 3).value_or(0), load_f32(memory, key + 4).value_or(0)};
    return drag;
}

void store_drag(ImGuiID key, const TabDrag& drag) {
    ImGuiStorage& memory = temp_memory();
    store_i32(memory, key, drag.active ? 1 : 0);
    store_f32(memory, key + 1, drag.grab_offset.x);
    store_f32(memory, key + 2, drag.grab_offset.y);
    store_f32(memory, key + 3, drag.pointer.x);
    store_f32(memory, key + 4, drag.pointer.y);
}

ImRect moved_to(const ImRect& rect, ImVec2 top_left) { return {top_left, top_left + rect.GetSize()}; }

}  // namespace

// A label 60 wide with a dot and a close button gives 60 + 24 + 16 + 22 = 122. The 16 matches the
// painting below, where a dot moves the label's start from 12 to 28.
float tab_width(float label_width, bool dot, bool close_button) {
    return label_width + 24.0f + (dot ? 16.0f : 0.0f) + (close_button ? 22.0f : 0.0f);
}

TabResponse tab_button(const TabSpec& tab) {
    ImGuiContext& g = *GImGui;
    const UiPalette p = ui_palette();
    // A tab without a `draggable` value has no close button, drag, middle click or menu. With the
    // value false it can still be dragged along the strip, but not torn off.
    const bool session_tab = tab.draggable.has_value();
    const FontSelection font = tab.selected ? title_font(13.5f) : font_of(FontFamily::Proportional, 13.5f);
    const float width = tab_width(text_size(font, tab.label).x, tab.dot.has_value(), session_tab);

    TabResponse result;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 at = window->DC.CursorPos;
    result.rect = ImRect(at, at + ImVec2(width, TAB_HEIGHT));
    ImGui::ItemSize(result.rect.GetSize());

    const ImGuiID grab_key = derived_id(tab.id, "grab");
    TabDrag drag = load_drag(grab_key);
    const bool dragged_before = drag.active;

    // The close button takes the pointer before the tab beneath it.
    Response close;
    // During a drag the button is not sensed, so letting go of the tab with the pointer over it
    // does not count as a click on it.
    if (session_tab && !dragged_before) {
        const ImVec2 centre(result.rect.Max.x - 16.0f, result.rect.GetCenter().y);
        const ImRect close_rect(centre - ImVec2(CLOSE_SIDE, CLOSE_SIDE) * 0.5f, centre + ImVec2(CLOSE_SIDE, CLOSE_SIDE) * 0.5f);
        close = sense_rect(derived_id(tab.id, "close"), close_rect, Sense::Click);
        attach_tooltip(close, i18n::tr("Закрыть сессию"));
    }

    bool hovered = false;
    bool held = false;
    bool pressed = false;
    // The id is not made through the window's id stack, which would keep
    // it alive: a tab held across frames (a drag) must say so itself.
    ImGui::KeepAliveID(tab.id);
    if (ImGui::ItemAdd(result.rect, tab.id)) {
        const ImGuiButtonFlags buttons = session_tab
                                             ? ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle
                                             : ImGuiButtonFlags_MouseButtonLeft;
        pressed = ImGui::ButtonBehavior(result.rect, tab.id, &hovered, &held, buttons);
    }
    const bool middle_clicked = session_tab && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Middle);

    // Dragging (session tabs).
    const bool being_dragged = session_tab && held && g.ActiveIdMouseButton == ImGuiMouseButton_Left &&
                               (dragged_before || ImGui::IsMouseDragging(ImGuiMouseButton_Left));
    // In the release frame `held` is already false, yet the frame still belongs to the drag so
    // that the drop can be reported. The frame after it meets neither condition and clears the
    // stored state.
    const bool ending_drag = dragged_before && !being_dragged && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (being_dragged && !dragged_before) {
        drag.active = true;
        // Measured from where the button went down, since a drag begins only after the pointer has
        // passed ImGui's threshold. A press at x 130 on a tab starting at 100 gives an offset of
        // 30, which keeps the tab from jumping under the pointer.
        drag.grab_offset = g.IO.MouseClickedPos[ImGuiMouseButton_Left] - result.rect.Min;
    }
    // The release frame keeps the position stored while the button was last held.
    if (being_dragged) drag.pointer = g.IO.MousePos;
    drag.active = session_tab && (being_dragged || ending_drag);
    store_drag(grab_key, drag);

    ImRect painted = result.rect;
    if (drag.active) {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const ImRect screen(viewport->Pos, viewport->Pos + viewport->Size);
        const bool near_row = drag.pointer.y >= result.rect.Min.y - TAB_TEAR_OFF_DISTANCE &&
                              drag.pointer.y <= result.rect.Max.y + TAB_TEAR_OFF_DISTANCE;
        if (!*tab.draggable || (screen.Contains(drag.pointer) && near_row)) {
            // With a strip from 0 to 500 and a tab 120 wide, the left edge stays between 0 and
            // 380. The max covers a tab wider than the strip, because clamp needs an upper bound
            // that is not below the lower one.
            const float left = std::clamp(drag.pointer.x - drag.grab_offset.x, tab.strip.left,
                                          std::max(tab.strip.left, tab.strip.right - width));
            painted = moved_to(result.rect, ImVec2(left, result.rect.Min.y));
            result.reordering = true;
            result.drag_centre_x = painted.GetCenter().x;
        } else {
            painted = moved_to(result.rect, drag.pointer - drag.grab_offset);
            // Outside the strip the tab follows the pointer in both directions, and the drop is
            // reported in the release frame alone, so one drag yields one drop.
            if (ending_drag) {
                result.dropped_outside = true;
                result.drop_offset = drag.pointer - drag.grab_offset;
            }
        }
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    result.close_clicked = close.clicked || middle_clicked;
    // A press that closes the tab or belongs to a drag must not select the tab as well.
    result.clicked = pressed && !dragged_before && !drag.active && !result.close_clicked &&
                     g.ActiveIdMouseButton != ImGuiMouseButton_Middle && !middle_clicked;

    // Painting.
    const float s = animate_bool(derived_id(tab.id, "tab-selected"), tab.selected, 0.2f);
    const float h = hover_amount(tab.id, hovered || drag.active);
    // The foreground list lies above the windows and is not clipped to the strip, so a dragged tab
    // stays visible over its neighbours and the content below.
    ImDrawList& painter = drag.active ? *ImGui::GetForegroundDrawList() : *ImGui::GetWindowDrawList();
    if (drag.active) {
        painter.AddRectFilled(painted.Min, painted.Max, im_color(fade(p.accent, 0.6f)), CORNER);
        painter.AddRect(painted.Min, painted.Max, im_color(p.surface), CORNER, 0, 1.0f);
    } else {
        if (s > 0.0f) {
            painter.AddRectFilled(painted.Min, painted.Max, im_color(fade(p.surface, s)), CORNER);
            painter.AddRect(painted.Min, painted.Max, im_color(fade(border_colour(p), s)), CORNER, 0, 1.0f);
            // The underline grows from the centre with the selection: a tab 124 wide has 100 * 0.5
            // = 50 halfway through the animation.
            const float underline = (width - 24.0f) * s;
            const float centre = painted.GetCenter().x;
            painter.AddRectFilled(ImVec2(centre - underline / 2, painted.Max.y - 2.0f),
                                  ImVec2(centre + underline / 2, painted.Max.y), im_color(p.accent), 1.0f);
        }
        if (h > 0.0f && !tab.selected)
            painter.AddRectFilled(painted.Min, painted.Max, im_color(fade(mix(p.panel, p.text, 0.07f), h * (1.0f - s))),
                                  CORNER);
    }
    float label_x = painted.Min.x + 12.0f;
    if (tab.dot) {
        painter.AddCircleFilled(ImVec2(painted.Min.x + 12.0f, painted.GetCenter().y), 4.0f, im_color(*tab.dot));
        label_x = painted.Min.x + 28.0f;
    }
    const float label_h = text_size(font, tab.label).y;
    const Rgba ink = drag.active ? dragged_tab_label(p) : tab.selected ? p.text : p.text_muted;
    draw_text(painter, font, ImVec2(label_x, painted.GetCenter().y - label_h / 2), ink, tab.label);
    // The cross is painted for a hovered or selected tab, though its area is sensed in each frame
    // without a drag.
    if (close.visible && !drag.active && (close.hovered || hovered || tab.selected)) {
        if (close.hovered)
            painter.AddRectFilled(close.rect.Min, close.rect.Max, im_color(mix(p.panel, p.text, 0.15f)), 5.0f);
        draw_text_centered(painter, font_of(FontFamily::Proportional, 10.0f), close.rect.GetCenter(), p.text_muted,
                           "✖");
    }
    // The tab's hover state comes from ButtonBehavior, not from a Response, so one is filled in by
    // hand for the tooltip.
    if (tab.tooltip && hovered && !drag.active) {
        Response tip;
        tip.hovered = true;
        attach_tooltip(tip, *tab.tooltip);
    }

    // The context menu of a session tab, under the tab's own id: every tab
    // has a menu of its own, which acts on that tab.
    if (session_tab) {
        ImGui::PushID(static_cast<int>(tab.id));
        if (begin_popup_context_item("tab-menu")) {
            if (ImGui::MenuItem(i18n::tr("Переместить в новое окно").c_str())) {
                result.move_to_new_window = true;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    return result;
}

}  // namespace skelvane::ui::app
