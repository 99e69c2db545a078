#pragma once
// A form of two columns: a plain label on the left, the row's widgets on the
// right. The label column is as wide as the widest label drawn in the last
// frame (remembered under the grid's id), so the columns line up from the
// second frame on. Labels sit level with a 32-point widget row, or on the
// baseline of a text value.
#include <string_view>

#include <imgui.h>

#include "ui/fonts/font_selection.hpp"

namespace skelvane::ui {

class FormGrid {
public:
    FormGrid(ImGuiID id, float column_gap, float row_gap);
    ~FormGrid();
    FormGrid(const FormGrid&) = delete;
    FormGrid& operator=(const FormGrid&) = delete;

    // Starts a row: the label, then the cursor where the widgets go. An
    // empty label leaves the left cell empty.
    void row(std::string_view label);
    // Starts a row whose value is text in `value_font`: the label stands on
    // the baseline of the value's first line.
    void text_row(std::string_view label, FontSelection value_font);

private:
    // The label `label_offset` below the row's top (none when empty), then
    // the cursor where the row's value goes.
    void start_row(std::string_view label, float label_offset);

    ImGuiID id_;
    float column_gap_;
    float row_gap_;
    float left_;
    float label_width_;
    float widest_ = 0.0f;
    float label_bottom_ = 0.0f;
    bool first_ = true;
};

}  // namespace skelvane::ui
