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
    if (!first_) add_space(row_gap_ - ImGui::GetStyle().ItemSpacing.y);
    first_ = false;
    const FontSelection font = body_font();
    const ImVec2 size = text_size(font, label);
    widest_ = std::max(widest_, size.x);
    const float top = ImGui::GetCursorScreenPos().y;
    if (!label.empty()) {
        ImGui::SetCursorScreenPos(ImVec2(left_, top + (FIELD_MIN_HEIGHT - size.y) * 0.5f));
        ui::label(label, font, ui_palette().text);
    }
    ImGui::SetCursorScreenPos(ImVec2(left_ + std::max(label_width_, size.x) + column_gap_, top));
}

}  // namespace skelvane::ui
