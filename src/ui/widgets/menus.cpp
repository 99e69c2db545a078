#include "ui/widgets/menus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/style/visuals.hpp"
#include "ui/widgets/paint.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

// Opens a pop-up window with the menus' margin; the padding is the window's
// from its first frame on, so it is pushed for the opening call only.
template <class Open>
bool with_menu_margin(Open open) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(MENU_MARGIN, MENU_MARGIN));
    const bool opened = open();
    ImGui::PopStyleVar();
    return opened;
}

WidgetState state_of(const Response& r) {
    if (r.held) return WidgetState::Active;
    if (r.hovered) return WidgetState::Hovered;
    return WidgetState::Inactive;
}

}  // namespace

Response checkbox(std::string_view label, bool& value) {
    const UiPalette p = ui_palette();
    const std::string_view shown = label.substr(0, label.find("##"));
    const FontSelection font = body_font();
    const ImVec2 text = text_size(font, shown);
    const float spacing = shown.empty() ? 0.0f : ImGui::GetStyle().ItemInnerSpacing.x;
    // Square at least: the box alone is clickable at the interactive height.
    const ImVec2 size(std::max(INTERACT_HEIGHT, CHECKBOX_ICON + spacing + text.x),
                      std::max({INTERACT_HEIGHT, CHECKBOX_ICON, text.y}));
    Response r = allocate(ImGui::GetID(label.data(), label.data() + label.size()), size, Sense::Click);
    if (r.clicked) {
        value = !value;
        r.changed = true;
    }
    if (!r.visible) return r;

    const WidgetLook look = widget_look(p, state_of(r));
    const float middle = r.rect.GetCenter().y;
    const ImRect box(r.rect.Min.x, middle - CHECKBOX_ICON / 2, r.rect.Min.x + CHECKBOX_ICON,
                     middle + CHECKBOX_ICON / 2);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    paint_frame_rect(painter, box, look.corner_radius, look.bg_fill, look.border_width, look.border);
    if (value) {
        const ImVec2 c = box.GetCenter();
        const float h = CHECKBOX_MARK / 2;
        const ImVec2 mark[] = {{c.x - h, c.y}, {c.x, c.y + h}, {c.x + h, c.y - h}};
        painter.AddPolyline(mark, 3, im_color(look.fg), ImDrawFlags_None, look.fg_width);
    }
    if (!shown.empty()) draw_text(painter, font, ImVec2(box.Max.x + spacing, middle - text.y / 2), p.text, shown);
    return r;
}

bool begin_popup(const char* id, ImGuiWindowFlags flags) {
    const bool open = with_menu_margin([&] { return ImGui::BeginPopup(id, flags); });
    if (open) close_popup_on_escape();
    return open;
}

bool begin_popup_context_item(const char* id) {
    const bool open = with_menu_margin([&] { return ImGui::BeginPopupContextItem(id); });
    if (open) close_popup_on_escape();
    return open;
}

bool begin_menu(const char* label) {
    return with_menu_margin([&] { return ImGui::BeginMenu(label); });
}

bool begin_combo(const char* label, const char* preview) {
    // The list keeps the combo's width at least; the toolkit aligns its
    // items with the combo's text, so only the vertical margin is the menus'.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, COMBO_LIST_MAX_HEIGHT));
    const bool open =
        with_menu_margin([&] { return ImGui::BeginCombo(label, preview, ImGuiComboFlags_HeightLargest); });
    if (open) close_popup_on_escape();
    return open;
}

void close_popup_on_escape() {
    const ImGuiContext& g = *GImGui;
    const bool topmost = g.OpenPopupStack.Size == g.BeginPopupStack.Size;
    if (topmost && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

void place_dropdown(ImGuiID popup, const ImRect& button) {
    if (!ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None)) return;
    // The name the toolkit gives a pop-up's window.
    char name[20];
    ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", popup);
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (!window || !window->WasActive) {
        // Its first frame: the toolkit measures it unseen, so any place will do.
        ImGui::SetNextWindowPos(button.GetBL());
        return;
    }
    const ImVec2 size = ImGui::CalcWindowNextAutoFitSize(window);
    ImGuiDir direction = ImGuiDir_Down;
    ImGui::SetNextWindowPos(ImGui::FindBestWindowPosForPopupEx(button.GetBL(), size, &direction,
                                                               ImGui::GetPopupAllowedExtentRect(window), button,
                                                               ImGuiPopupPositionPolicy_ComboBox));
}

bool begin_dropdown_menu(const char* id, const ImRect& button) {
    place_dropdown(ImGui::GetID(id), button);
    return begin_popup(id);
}

}  // namespace skelvane::ui
