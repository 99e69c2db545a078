#include "ui/widgets/fields.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/style/visuals.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/paint.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

constexpr float FIELD_PADDING_X = 10.0f;
constexpr float FIELD_CORNER = 8.0f;
constexpr float COMBO_LIST_MAX_HEIGHT = 320.0f;

float field_padding_y() { return std::max(4.0f, (FIELD_MIN_HEIGHT - ImGui::GetFontSize()) * 0.5f); }

// The toolkit draws the widget without a fill or border of its own, in
// front of the frame painted afterwards.
struct TransparentFrame {
    TransparentFrame() {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(FIELD_PADDING_X, field_padding_y()));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    }
    ~TransparentFrame() {
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar(2);
    }
    TransparentFrame(const TransparentFrame&) = delete;
    TransparentFrame& operator=(const TransparentFrame&) = delete;
};

template <class Integer>
bool number_field_of(const NumberField& field, Integer& value) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    splitter.Split(&painter, 2);
    splitter.SetCurrentChannel(&painter, 1);

    const auto clamp = [&](double v) {
        const double whole = std::trunc(v);
        return static_cast<Integer>(std::clamp(whole, static_cast<double>(field.min), static_cast<double>(field.max)));
    };
    const Integer before = value;
    value = clamp(static_cast<double>(value));
    double view = static_cast<double>(value);
    const double lo = static_cast<double>(field.min);
    const double hi = static_cast<double>(field.max);
    const std::string format = "%.0f" + std::string(field.suffix);
    const std::string id(field.id);
    {
        TransparentFrame transparent;
        ImGui::SetNextItemWidth(field.width);
        ImGui::DragScalar(id.c_str(), ImGuiDataType_Double, &view, field.speed, &lo, &hi, format.c_str(),
                          ImGuiSliderFlags_AlwaysClamp);
    }
    value = clamp(view);
    const ImGuiContext& g = *GImGui;
    paint_field_frame(painter, splitter, g.LastItemData.Rect, g.LastItemData.ID, ImGui::IsItemHovered(),
                      ImGui::IsItemActive());
    return value != before;
}

}  // namespace

void paint_field_frame(ImDrawList& painter, ImDrawListSplitter& splitter, const ImRect& rect, ImGuiID id, bool hovered,
                       bool in_use) {
    const UiPalette p = ui_palette();
    const Rgba fill_colour = text_field_background(p);
    Rgba fill;
    Rgba border;
    if (area_enabled()) {
        const float t = hover_amount(id, hovered);
        border = in_use ? p.accent : mix(p.surface_hover, mix(p.surface_hover, p.accent, 0.45f), t);
        fill = fill_colour;
    } else {
        border = p.surface_hover;
        fill = mix(fill_colour, p.panel, 0.5f);
    }
    splitter.SetCurrentChannel(&painter, 0);
    paint_frame_rect(painter, rect, FIELD_CORNER, fill, 1.0f, border);
    splitter.Merge(&painter);
}

bool begin_field_combo(std::string_view id, std::string_view preview, float width) {
    const UiPalette p = ui_palette();
    const ImGuiID combo_id = ImGui::GetID(id.data(), id.data() + id.size());
    const ImGuiID popup_id = ImHashStr("##ComboPopup", 0, combo_id);
    const FontSelection font = body_font();
    const float height = std::max(FIELD_MIN_HEIGHT, font.size + 2.0f * field_padding_y());
    const Response r = allocate(combo_id, ImVec2(width, height), Sense::Click);
    bool open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
    if (r.clicked && !open) {
        ImGui::OpenPopupEx(popup_id, ImGuiPopupFlags_None);
        open = true;
    }
    if (r.visible) {
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        ImDrawListSplitter splitter;
        splitter.Split(&painter, 2);
        splitter.SetCurrentChannel(&painter, 1);
        const float arrow = 10.0f;
        const float text_right = r.rect.Max.x - FIELD_PADDING_X - arrow - 4.0f;
        const std::string shown = elide(font, preview, std::max(0.0f, text_right - r.rect.Min.x - FIELD_PADDING_X));
        const ImVec2 size = text_size(font, shown);
        draw_text(painter, font, ImVec2(r.rect.Min.x + FIELD_PADDING_X, r.rect.GetCenter().y - size.y * 0.5f), p.text,
                  shown);
        const ImVec2 c(r.rect.Max.x - FIELD_PADDING_X - arrow * 0.5f, r.rect.GetCenter().y);
        painter.AddTriangleFilled(ImVec2(c.x - arrow * 0.5f, c.y - arrow * 0.25f),
                                  ImVec2(c.x + arrow * 0.5f, c.y - arrow * 0.25f), ImVec2(c.x, c.y + arrow * 0.35f),
                                  im_color(p.text_muted));
        paint_field_frame(painter, splitter, r.rect, combo_id, r.hovered, r.held || open);
    }
    if (!open) return false;
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(FLT_MAX, COMBO_LIST_MAX_HEIGHT));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    const bool shown = ImGui::BeginComboPopup(popup_id, r.rect, ImGuiComboFlags_None);
    ImGui::PopStyleVar();
    return shown;
}

void end_field_combo() { ImGui::EndCombo(); }

bool combo_entry(std::string_view label, bool selected) {
    const std::string text(label);
    const bool chosen = ImGui::Selectable(text.c_str(), selected);
    if (selected) ImGui::SetItemDefaultFocus();
    return chosen;
}

bool number_field(const NumberField& field, std::uint64_t& value) { return number_field_of(field, value); }
bool number_field(const NumberField& field, std::uint16_t& value) { return number_field_of(field, value); }

}  // namespace skelvane::ui
