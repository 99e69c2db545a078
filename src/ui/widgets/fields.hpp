#pragma once
// The frame every input field shares (text fields, combo boxes, number
// fields): the text-field fill, and a 1-point border that turns 45 % toward
// the accent while hovered and to the accent while in use or open. Combo
// boxes and number fields are at least 32 points high, like the text fields.
#include <cstdint>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/widgets/response.hpp"

namespace skelvane::ui {

inline constexpr float FIELD_MIN_HEIGHT = 32.0f;

// Paints the frame of a field at `rect` behind what was drawn into the
// splitter's front channel, then merges the two.
void paint_field_frame(ImDrawList& painter, ImDrawListSplitter& splitter, const ImRect& rect, ImGuiID id, bool hovered,
                       bool in_use);

// A combo box `width` points wide showing `preview`. When its list is open it
// returns true and the caller adds entries, then calls end_field_combo.
bool begin_field_combo(std::string_view id, std::string_view preview, float width);
void end_field_combo();
// An entry of an open combo's list; true when chosen in this frame.
bool combo_entry(std::string_view label, bool selected);

// A whole number dragged (`speed` per point) or typed, always within
// min..max: a value outside the range is moved into it as soon as the field
// is drawn, a dragged or typed one cut toward zero. Returns whether `value`
// changed in this frame.
struct NumberField {
    std::string_view id{};
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    float speed = 1.0f;
    float width = 90.0f;
    // Shown after the number ("pt", " строк").
    std::string_view suffix{};
};
bool number_field(const NumberField& field, std::uint64_t& value);
bool number_field(const NumberField& field, std::uint16_t& value);

}  // namespace skelvane::ui
