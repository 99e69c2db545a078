#include "ui/monitor_view/monitor_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "monitor/format_uptime.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/monitor_view/metrics_chart.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/frame.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::monitor_view {
namespace {

using i18n::tr;
using monitor::MetricsSample;
using monitor::MonitorFigures;

constexpr float GAP = 14.0f;
// Margin and border of a panel frame on either side: 14 + 1.
constexpr float FRAME_SIDES = 30.0f;
constexpr float CHART_HEIGHT = 56.0f;
constexpr float VALUE_SECONDS = 0.45f;
// The pace of the frames while values move toward new figures.
constexpr double MOVING_REPAINT_SECONDS = 0.033;
constexpr float SIDE_MARGIN = 8.0f;

struct Bar {
    float fraction = 0.0f;
    Rgba colour;
};
struct Chart {
    std::vector<ChartSeries> series;
    std::optional<float> top;
};
struct MonitorCard {
    std::string title;
    std::string value;
    std::string subtitle;
    std::variant<Chart, Bar> graph;
};

std::string percent(float value, int decimals = 0) { return fmt::format("{:.{}f}%", value, decimals); }

// An animated rate as whole bytes: negative and NaN give 0, beyond the
// range its maximum.
std::uint64_t whole_bytes(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::string kib_size(std::uint64_t kib) {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 1024;
    return format::format_size(kib > limit ? std::numeric_limits<std::uint64_t>::max() : kib * 1024);
}

float line_height(FontSelection font) { return text_size(font, "Hg").y; }

// Takes the rectangle from `min` of `size` as one item, leaving the cursor
// under it.
void take_area(ImVec2 min, ImVec2 size) {
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(size);
}

void draw_at(ImVec2 at, FontSelection font, Rgba colour, std::string_view text) {
    draw_text(*ImGui::GetWindowDrawList(), font, at, colour, text);
}

// A panel of the monitor: its contents exactly `content_width` wide inside
// 14 points of margin and a 1-point border.
template <class Contents>
void monitor_panel_frame(const UiPalette& p, float content_width, Contents&& contents) {
    const FrameStyle style{
        .fill = p.surface,
        .corner_radius = 12.0f,
        .inner_margin = Margin::same(FRAME_SIDES * 0.5f),
        .outer_margin = {},
        .border_width = 1.0f,
        .border = p.surface_hover,
        .shadow = Shadow{0.0f, 3.0f, 12.0f, 0.0f, black(p.dark ? 70 : 22)},
    };
    framed(style, [&] {
        const float left = ImGui::GetCursorScreenPos().x;
        contents();
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, left + content_width);
    });
}

void waiting_or_error_screen(const monitor::MonitorState& state, std::uint64_t session_id, const UiPalette& p) {
    const CenteredScope scope = begin_vertically_centered(monitor_id("monitor-waiting", session_id));
    const CenteredArea area = scope.area();
    if (!state.last_error) {
        const std::string waiting = tr("Сбор метрик…");
        area.center_next(text_size(body_font(), waiting).x);
        label(waiting, body_font(), p.text);
    } else {
        const std::string title = tr("Монитор недоступен");
        area.center_next(text_size(title_font(18.0f), title).x);
        label(title, title_font(18.0f), p.text);
        const float wrap = std::max(1.0f, std::min(area.width(), 640.0f));
        const std::string error = one_line(*state.last_error);
        area.center_next(text_size(body_font(), error, wrap).x);
        wrapped_label(error, body_font(), p.text_muted, wrap);
    }
    end_vertically_centered(scope);
}

// Host name and system on the left, uptime and cores at the right edge.
void monitor_header(const MetricsSample& s, bool failing, float width, const UiPalette& p) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const FontSelection pill_font = font_of(FontFamily::Proportional, 11.5f);
    const std::string cores = tr("Ядер: {cores}", {{"cores", std::to_string(s.cores)}});
    const std::string uptime = tr("Аптайм: {uptime}", {{"uptime", monitor::format_uptime(s.uptime_secs)}});
    const float cores_w = text_size(pill_font, cores).x + 16.0f;
    const float uptime_w = text_size(pill_font, uptime).x + 16.0f;
    const float pill_h = line_height(pill_font) + 4.0f;
    const FontSelection host_font = title_font(22.0f);
    const float height = std::max(line_height(host_font), pill_h);
    auto middle = [&](float h) { return origin.y + (height - h) * 0.5f; };

    const float cores_x = origin.x + width - cores_w;
    const float uptime_x = cores_x - spacing - uptime_w;
    ImGui::SetCursorScreenPos(ImVec2(cores_x, middle(pill_h)));
    pill_label(cores, p.accent);
    ImGui::SetCursorScreenPos(ImVec2(uptime_x, middle(pill_h)));
    pill_label(uptime, p.success);

    float x = origin.x + 4.0f;
    ImGui::SetCursorScreenPos(ImVec2(x, middle(10.0f)));
    status_dot(failing ? p.warning : p.success);
    x += 10.0f + spacing;
    const float room = std::max(0.0f, uptime_x - spacing - x);
    const std::string host = one_line(s.hostname);
    const std::string os = one_line(s.os);
    const float os_w = text_size(monospace_font(), os).x;
    const float host_room = std::max(room * 0.6f, room - os_w - spacing);
    const std::string host_shown = elide(host_font, host, host_room);
    draw_at(ImVec2(x, middle(line_height(host_font))), host_font, p.text, host_shown);
    x += text_size(host_font, host_shown).x + spacing;
    const std::string os_shown = elide(monospace_font(), os, std::max(0.0f, uptime_x - spacing - x));
    draw_at(ImVec2(x, middle(line_height(monospace_font()))), monospace_font(), p.text_muted, os_shown);
    take_area(origin, ImVec2(width, height));
}

std::vector<MonitorCard> build_cards(const monitor::MonitorState& state, const MetricsSample& s,
                                     const MonitorFigures& f, std::uint64_t sid, const UiPalette& p) {
    auto animated = [&](std::string_view name, float target) {
        return animate_value(monitor_id(name, sid), target, VALUE_SECONDS);
    };
    auto rate = [&](std::string_view name, double per_sec) {
        return format::format_size(whole_bytes(animated(name, static_cast<float>(per_sec))));
    };
    auto two_decimals = [](float v) { return fmt::format("{:.2f}", v); };
    const float load_fraction = s.load[0] / static_cast<float>(std::max<std::uint32_t>(s.cores, 1));
    std::vector<MonitorCard> cards;
    cards.push_back({tr("Процессор"), percent(animated("cpu", f.cpu_percent)),
                     tr("ядер: {cores}", {{"cores", std::to_string(s.cores)}}),
                     Chart{{{state.cpu_history.to_vector(), usage_color(p, f.cpu_percent / 100.0f)}}, 100.0f}});
    cards.push_back({tr("Память"), percent(animated("mem", f.mem_percent)),
                     tr("{used} из {total}", {{"used", kib_size(f.mem_used_kb)}, {"total", kib_size(s.mem_total_kb)}}),
                     Chart{{{state.mem_history.to_vector(), usage_color(p, f.mem_percent / 100.0f)}}, 100.0f}});
    cards.push_back({tr("Сеть"), tr("↓ {rate}/с", {{"rate", rate("rx", f.rx_per_sec)}}),
                     tr("↑ {rate}/с", {{"rate", rate("tx", f.tx_per_sec)}}),
                     Chart{{{state.rx_history.to_vector(), p.accent}, {state.tx_history.to_vector(), p.success}},
                           std::nullopt}});
    cards.push_back({tr("Нагрузка"), two_decimals(animated("load", s.load[0])),
                     tr("5 мин: {load5} · 15 мин: {load15}",
                        {{"load5", two_decimals(s.load[1])}, {"load15", two_decimals(s.load[2])}}),
                     Bar{load_fraction, usage_color(p, load_fraction)}});
    return cards;
}

void monitor_card(const MonitorCard& card, float width, std::uint64_t sid, const UiPalette& p) {
    section_heading(card.title);
    label(elide(title_font(26.0f), card.value, width), title_font(26.0f), p.text);
    label(elide(small_font(), card.subtitle, width), small_font(), p.text_muted);
    add_space(6.0f);
    if (const auto* chart = std::get_if<Chart>(&card.graph)) {
        metrics_chart(chart->series, chart->top, width, CHART_HEIGHT);
    } else {
        const auto& bar = std::get<Bar>(card.graph);
        add_space(24.0f);
        usage_bar(monitor_id("loadbar", sid), bar.fraction, bar.colour, width);
        add_space(24.0f);
    }
}

// A line with `left` in monospace text and `right` small and muted at the
// right edge, the left one cut to what is left.
void bar_caption(std::string_view left, std::string_view right, float width, const UiPalette& p) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float right_w = text_size(small_font(), right).x;
    const float height = std::max(line_height(monospace_font()), line_height(small_font()));
    draw_at(ImVec2(origin.x + width - right_w, origin.y + (height - line_height(small_font())) * 0.5f), small_font(),
            p.text_muted, right);
    const std::string shown = elide(monospace_font(), one_line(left), std::max(0.0f, width - right_w - 8.0f));
    draw_at(ImVec2(origin.x, origin.y + (height - line_height(monospace_font())) * 0.5f), monospace_font(), p.text,
            shown);
    take_area(origin, ImVec2(width, height));
}

void disks_panel(const MetricsSample& s, const MonitorFigures& f, float width, std::uint64_t sid, const UiPalette& p) {
    section_heading(tr("Диски"));
    add_space(4.0f);
    const ImGuiID disk_salt = monitor_id("disk", sid);
    for (const monitor::DiskSample& disk : s.disks) {
        const float fraction =
            static_cast<float>(disk.used_kb) / static_cast<float>(std::max<std::uint64_t>(disk.total_kb, 1));
        const std::string figures =
            kib_size(disk.used_kb) + " / " + kib_size(disk.total_kb) + " · " + percent(fraction * 100.0f);
        bar_caption(disk.mount, figures, width, p);
        usage_bar(ImHashStr(disk.mount.data(), disk.mount.size(), disk_salt), fraction, usage_color(p, fraction),
                  width);
        add_space(8.0f);
    }
    if (s.swap_total_kb != 0) {
        bar_caption("swap", percent(f.swap_percent), width, p);
        usage_bar(monitor_id("swap", sid), f.swap_percent / 100.0f, p.warning, width);
    }
}

// The grid "top-procs": PID, name, CPU and RAM, 18 points between the
// columns and 6 between the lines.
void process_table(const MonitorFigures& f, float panel_width, const UiPalette& p) {
    struct Cell {
        std::string text;
        FontSelection font;
        Rgba colour;
    };
    const float name_width = std::max(panel_width - 300.0f, 140.0f);
    std::vector<std::array<Cell, 4>> lines;
    lines.push_back({Cell{"PID", small_font(), p.text_muted}, Cell{tr("Процесс"), small_font(), p.text_muted},
                     Cell{"CPU", small_font(), p.text_muted}, Cell{"RAM", small_font(), p.text_muted}});
    for (const monitor::ProcRow& row : f.top) {
        lines.push_back({Cell{std::to_string(row.pid), monospace_font(), p.text_muted},
                         Cell{elide(body_font(), one_line(row.name), name_width), body_font(), p.text},
                         Cell{percent(row.cpu_percent, 1), monospace_font(), row.cpu_percent > 50.0f ? p.warning : p.text},
                         Cell{format::format_size(row.rss_bytes), monospace_font(), p.text_muted}});
    }
    std::array<float, 4> widths{0.0f, name_width, 0.0f, 0.0f};
    for (const auto& line : lines)
        for (std::size_t c = 0; c < 4; ++c) widths[c] = std::max(widths[c], text_size(line[c].font, line[c].text).x);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y;
    float table_width = 0.0f;
    for (const auto& line : lines) {
        float height = 18.0f;
        for (const Cell& cell : line) height = std::max(height, line_height(cell.font));
        float x = origin.x;
        for (std::size_t c = 0; c < 4; ++c) {
            const Cell& cell = line[c];
            draw_at(ImVec2(x, y + (height - line_height(cell.font)) * 0.5f), cell.font, cell.colour, cell.text);
            x += widths[c] + (c < 3 ? 18.0f : 0.0f);
        }
        table_width = x - origin.x;
        y += height + 6.0f;
    }
    take_area(origin, ImVec2(table_width, y - 6.0f - origin.y));
}

void processes_panel(const MonitorFigures& f, float width, const UiPalette& p) {
    monitor_panel_frame(p, width - FRAME_SIDES, [&] {
        section_heading(tr("Процессы — топ по CPU"));
        add_space(4.0f);
        process_table(f, width, p);
    });
}

void monitor_body(const monitor::MonitorState& state, const MetricsSample& s, const MonitorFigures& f,
                  std::uint64_t sid, const UiPalette& p) {
    const float available = ImGui::GetContentRegionAvail().x;
    const float w = available - 4.0f;
    add_space(14.0f);
    monitor_header(s, state.last_error.has_value(), available, p);
    if (state.last_error) {
        const std::string line = tr("Последнее обновление не удалось: {e}", {{"e", one_line(*state.last_error)}});
        label(elide(body_font(), line, available), body_font(), p.warning);
    }
    add_space(12.0f);

    const int columns = monitor_columns(available);
    const float card_width = (w - GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const std::vector<MonitorCard> cards = build_cards(state, s, f, sid, p);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i % static_cast<std::size_t>(columns) != 0) ImGui::SameLine(0.0f, GAP);
        monitor_panel_frame(p, card_width - FRAME_SIDES,
                            [&] { monitor_card(cards[i], card_width - FRAME_SIDES, sid, p); });
        if ((i + 1) % static_cast<std::size_t>(columns) == 0 || i + 1 == cards.size()) add_space(GAP);
    }

    const float disks_width = columns == 4 ? (w - GAP) * 0.5f - FRAME_SIDES : w - FRAME_SIDES;
    monitor_panel_frame(p, disks_width, [&] { disks_panel(s, f, disks_width, sid, p); });
    if (columns == 4) {
        ImGui::SameLine(0.0f, GAP);
        processes_panel(f, (w - GAP) * 0.5f, p);
    } else {
        add_space(GAP);
        processes_panel(f, w, p);
    }
    add_space(20.0f);
}

}  // namespace

int monitor_columns(float available_width) { return available_width - 4.0f > 1000.0f ? 4 : 2; }

void show_monitor(const monitor::MonitorState& state, std::uint64_t session_id) {
    const UiPalette p = ui_palette();
    if (!state.last_sample) {
        waiting_or_error_screen(state, session_id, p);
        return;
    }
    const MonitorFigures figures = state.figures.value_or(MonitorFigures{});
    // The session view gives its views the whole area; the cards keep a
    // margin from the window's edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(SIDE_MARGIN, 0.0f));
    ImGui::BeginChild(monitor_id("monitor-scroll", session_id), ImVec2(0.0f, 0.0f), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    // Nothing here moves between samples but the animated values: while
    // they run the view repaints every 33 ms, then draws nothing of its own
    // until the next sample's event repaints the window.
    ImGuiContext& ctx = *ImGui::GetCurrentContext();
    const bool asked_before = take_repaint_request(ctx);
    monitor_body(state, *state.last_sample, figures, session_id, p);
    const bool moving = take_repaint_request(ctx);
    if (asked_before) request_repaint(ctx);
    if (moving) request_repaint_after(ctx, MOVING_REPAINT_SECONDS);
    ImGui::EndChild();
}

}  // namespace skelvane::ui::monitor_view
