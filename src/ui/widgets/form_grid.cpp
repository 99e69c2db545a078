#include "ui/widgets/form_grid.hpp"

#include <algorithm>

#include "ui/memory/temp_memory.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

FormGrid::FormGrid(ImGuiID id, float column_gap, float row_gap)
    : id_(id),
      column_gap_(column_gap),
      row_gap_(row_gap),
      left_(ImGui::GetCursorScreenPos().x),
      label_width_(load_f32(temp_memory(), id).value_or(0.0f)) {
    ImGui::BeginGroup();
}

FormGrid::~FormGrid() {
    ImGui::EndGroup();
    if (widest_ != label_width_) {
        store_f32(temp_memory(), id_, widest_);
        request_repaint();
    }
}

void FormGrid::row(std::string_view label) {
    start_row(label, (FIELD_MIN_HEIGHT - text_size(body_font(), label).y) * 0.5f);
}

void FormGrid::text_row(std::string_view label, FontSelection value_font) {
    start_row(label, text_ascent(value_font) - text_ascent(body_font()));
}

void FormGrid::start_row(std::string_view label, float label_offset) {
    if (!first_) add_space(row_gap_ - ImGui::GetStyle().ItemSpacing.y);
    const FontSelection font = body_font();
    const ImVec2 size = text_size(font, label);
    widest_ = std::max(widest_, size.x);
    // A label taller than the row's value still keeps the rows apart.
    const float top = first_ ? ImGui::GetCursorScreenPos().y
                             : std::max(ImGui::GetCursorScreenPos().y, label_bottom_ + row_gap_);
    first_ = false;
    label_bottom_ = top;
    if (!label.empty()) {
        ImGui::SetCursorScreenPos(ImVec2(left_, top + label_offset));
        ui::label(label, font, ui_palette().text);
        label_bottom_ = top + label_offset + size.y;
    }
    ImGui::SetCursorScreenPos(ImVec2(left_ + std::max(label_width_, size.x) + column_gap_, top));
}

}  // namespace skelvane::ui
