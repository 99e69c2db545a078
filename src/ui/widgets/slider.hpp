#pragma once
// The themed horizontal slider, driven by the pointer and by the arrow keys
// while it has keyboard focus.
#include <optional>
#include <string_view>

#include "ui/widgets/response.hpp"

struct ImGuiContext;

namespace skelvane::ui {

struct SliderRange {
    // min <= max, both finite.
    float min = 0.0f;
    float max = 1.0f;
    // Only takes effect when min > 0.
    bool logarithmic = false;
};

// Where a value sits along the rail, 0 at min and 1 at max (not clamped).
float value_fraction(float value, const SliderRange& range);
float fraction_value(float fraction, const SliderRange& range);

// +1 for Right, -1 for Left pressed in this frame; 0 for both or neither.
int arrow_key_step(ImGuiContext& ctx);

inline constexpr float SLIDER_HEIGHT = 18.0f;

// Takes width × SLIDER_HEIGHT points; the response is marked changed when
// the value changed. A positive step snaps values to min + n × step.
Response styled_slider(std::string_view id, float& value, const SliderRange& range, std::optional<float> step,
                       float width);

}  // namespace skelvane::ui
