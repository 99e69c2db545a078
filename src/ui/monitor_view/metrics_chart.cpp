#include "ui/monitor_view/metrics_chart.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "ui/style/im_color.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/response.hpp"

namespace skelvane::ui::monitor_view {
namespace {

constexpr float CHART_POINTS = 90.0f;
constexpr float BAR_HEIGHT = 8.0f;
constexpr float BAR_RADIUS = 4.0f;
constexpr float BAR_SECONDS = 0.45f;

// The band under a line: each point joined to the bottom edge, from the
// line's colour faded to 0.3 at the line to fully transparent at the edge.
// The toolkit interpolates straight colours, so the transparent end keeps
// the line's hue; a transparent black would darken the band on its way down.
void paint_band(ImDrawList& painter, std::span<const ImVec2> points, float bottom, Rgba colour) {
    const ImU32 top = im_color(fade(colour, 0.3f));
    const ImU32 clear = top & ~IM_COL32_A_MASK;
    const ImVec2 uv = painter._Data->TexUvWhitePixel;
    const auto segments = static_cast<int>(points.size()) - 1;
    painter.PrimReserve(segments * 6, segments * 4);
    for (int i = 0; i < segments; ++i) {
        const ImVec2 a = points[static_cast<std::size_t>(i)];
        const ImVec2 b = points[static_cast<std::size_t>(i) + 1];
        const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
        painter.PrimWriteVtx(a, uv, top);
        painter.PrimWriteVtx(b, uv, top);
        painter.PrimWriteVtx(ImVec2(b.x, bottom), uv, clear);
        painter.PrimWriteVtx(ImVec2(a.x, bottom), uv, clear);
        for (int k : {0, 1, 2, 0, 2, 3}) painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
    }
}

}  // namespace

Rgba usage_color(const UiPalette& p, float fraction) {
    if (fraction > 0.9f) return p.danger;
    if (fraction > 0.7f) return p.warning;
    return p.accent;
}

float chart_top(std::span<const ChartSeries> series, std::optional<float> fixed_top) {
    float top = 0.0f;
    if (fixed_top) {
        top = *fixed_top;
    } else {
        float greatest = 1.0f;
        for (const ChartSeries& s : series)
            for (float v : s.values)
                if (!std::isnan(v)) greatest = std::max(greatest, v);
        top = greatest * 1.15f;
    }
    return std::max(top, 0.001f);  // a NaN fixed top becomes 0.001 too
}

void metrics_chart(std::span<const ChartSeries> series, std::optional<float> fixed_top, float width, float height) {
    const Response area = allocate(0, ImVec2(std::max(width, 0.0f), height), Sense::Hover);
    if (!area.visible) return;
    const float top = chart_top(series, fixed_top);
    const float step = area.rect.GetWidth() / (CHART_POINTS - 1.0f);
    const float right = area.rect.Max.x;
    const float bottom = area.rect.Max.y;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    std::vector<ImVec2> points;
    for (const ChartSeries& s : series) {
        const std::size_t n = s.values.size();
        if (n < 2) continue;
        points.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const float v = s.values[i];
            const float share = std::isnan(v) ? 0.0f : std::clamp(v / top, 0.0f, 1.0f);
            points.emplace_back(right - static_cast<float>(n - 1 - i) * step, bottom - height * share);
        }
        paint_band(painter, points, bottom, s.colour);
        painter.AddPolyline(points.data(), static_cast<int>(n), im_color(s.colour), ImDrawFlags_None, 2.0f);
        painter.AddCircleFilled(points.back(), 3.5f, im_color(s.colour));
        painter.AddCircle(points.back(), 6.0f, im_color(fade(s.colour, 0.3f)), 0, 1.5f);
    }
}

void usage_bar(ImGuiID id, float fraction, Rgba colour, float width) {
    const float target = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const float shown = animate_value(id, target, BAR_SECONDS);
    const Response area = allocate(0, ImVec2(std::max(width, 0.0f), BAR_HEIGHT), Sense::Hover);
    if (!area.visible) return;
    const UiPalette p = ui_palette();
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(area.rect.Min, area.rect.Max, im_color(mix(p.panel, p.text, 0.08f)), BAR_RADIUS);
    const float filled = area.rect.GetWidth() * std::clamp(shown, 0.0f, 1.0f);
    if (filled > 0.0f)
        painter.AddRectFilled(area.rect.Min, ImVec2(area.rect.Min.x + filled, area.rect.Max.y), im_color(colour),
                              BAR_RADIUS);
}

ImGuiID monitor_id(std::string_view name, std::uint64_t session_id) {
    const ImGuiID salt = ImHashData(&session_id, sizeof session_id);
    return ImHashStr(name.data(), name.size(), salt);
}

}  // namespace skelvane::ui::monitor_view
