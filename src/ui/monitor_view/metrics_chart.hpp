#pragma once
// The monitor's small graphics: history charts that fill in from the right,
// usage bars, and the colour a usage fraction is shown in.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/style/palette.hpp"

namespace skelvane::ui::monitor_view {

// danger above 0.9, warning above 0.7, else accent (NaN too).
Rgba usage_color(const UiPalette& p, float fraction);

struct ChartSeries {
    std::vector<float> values;  // oldest first
    Rgba colour;
};

// The value drawn at the chart's top edge: the fixed top, else 1.15 × the
// greatest value (at least 1; NaN ignored); never below 0.001.
float chart_top(std::span<const ChartSeries> series, std::optional<float> fixed_top);

// The chart across `width` points: 90 values span the width, the newest at
// the right edge; a series of fewer than two values draws nothing. Each line
// has a band under it fading out toward the bottom edge.
void metrics_chart(std::span<const ChartSeries> series, std::optional<float> fixed_top, float width, float height);

// A track `width` points wide and 8 high, filled from the left to the
// fraction (clamped to 0..1, animated over 0.45 s under `id`).
void usage_bar(ImGuiID id, float fraction, Rgba colour, float width);

// Ids of the monitor's animations: a fixed name salted with the session id,
// so two sessions never share one.
ImGuiID monitor_id(std::string_view name, std::uint64_t session_id);

}  // namespace skelvane::ui::monitor_view
