#include "ui/widgets/slider.hpp"

#include <algorithm>
#include <cmath>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"

namespace skelvane::ui {
namespace {

bool is_log(const SliderRange& range) { return range.logarithmic && range.min > 0.0f; }

float clamped_fraction(float value, const SliderRange& range) {
    const float f = value_fraction(value, range);
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

float settle(float value, const SliderRange& range, std::optional<float> step) {
    if (step && *step > 0.0f) value = range.min + std::round((value - range.min) / *step) * *step;
    return std::clamp(value, range.min, range.max);
}

bool key_pressed(ImGuiContext& ctx, ImGuiKey key) {
    const int index = ctx.IO.KeyMap[key];
    if (index < 0) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&ctx);
    const bool pressed = ImGui::IsKeyPressed(index, true);
    ImGui::SetCurrentContext(previous);
    return pressed;
}

}  // namespace

float value_fraction(float value, const SliderRange& range) {
    if (is_log(range)) {
        return (std::log(value) - std::log(range.min)) / (std::log(range.max) - std::log(range.min));
    }
    return (value - range.min) / (range.max - range.min);
}

float fraction_value(float fraction, const SliderRange& range) {
    if (is_log(range)) {
        return std::exp(std::log(range.min) + fraction * (std::log(range.max) - std::log(range.min)));
    }
    return range.min + fraction * (range.max - range.min);
}

int arrow_key_step(ImGuiContext& ctx) {
    const bool right = key_pressed(ctx, ImGuiKey_RightArrow);
    const bool left = key_pressed(ctx, ImGuiKey_LeftArrow);
    return static_cast<int>(right) - static_cast<int>(left);
}

Response styled_slider(std::string_view id, float& value, const SliderRange& range, std::optional<float> step,
                       float width) {
    const UiPalette p = ui_palette();
    const float entry = value;
    const ImGuiID item_id = ImGui::GetID(id.data(), id.data() + id.size());
    Response r = allocate(item_id, ImVec2(width, SLIDER_HEIGHT), Sense::Drag);
    const ImVec2 c = r.rect.GetCenter();
    const float half_rail = (r.rect.GetWidth() - 14.0f) * 0.5f;
    const float left = c.x - half_rail;
    const float right = c.x + half_rail;

    const ImGuiIO& io = ImGui::GetIO();
    if (r.held && ImGui::IsMousePosValid(&io.MousePos)) {
        const float f = std::clamp((io.MousePos.x - left) / (right - left), 0.0f, 1.0f);
        value = settle(fraction_value(f, range), range, step);
    }
    if (r.focused) {
        if (const int k = arrow_key_step(*GImGui); k != 0) {
            const float d = step ? *step / (range.max - range.min) : 0.01f;
            const float f = std::clamp(clamped_fraction(value, range) + static_cast<float>(k) * d, 0.0f, 1.0f);
            value = settle(fraction_value(f, range), range, step);
            // The arrow moved the value, not the keyboard focus.
            ImGui::NavMoveRequestCancel();
        }
    }
    r.changed = value != entry;
    if (r.changed) ImGui::MarkItemEdited(item_id);

    if (r.visible) {
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        const float rail = 2.0f;
        const float f = clamped_fraction(value, range);
        const float knob_x = left + (right - left) * f;
        const float t = hover_amount(item_id, r.hovered || r.held);
        painter.AddRectFilled(ImVec2(left, c.y - rail), ImVec2(right, c.y + rail),
                              im_color(mix(p.panel, p.text, 0.16f)), rail);
        painter.AddRectFilled(ImVec2(left, c.y - rail), ImVec2(knob_x, c.y + rail), im_color(p.accent), rail);
        painter.AddCircleFilled(ImVec2(knob_x, c.y), 7.0f, im_color(mix(p.text, p.accent, 0.35f * t)));
        if (r.focused) painter.AddCircle(ImVec2(knob_x, c.y), 9.5f, im_color(fade(p.accent, 0.7f)), 0, 1.5f);
    }
    return r;
}

}  // namespace skelvane::ui
