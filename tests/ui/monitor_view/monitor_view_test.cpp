/*
 * Feeds made-up server samples into the monitor state, draws the view in headless frames and reads
 * back the texts, fill colours and vertices. Rates come from the difference between two samples
 * and the times given with them, so a test passes the times itself and never sleeps. MonitorScreen
 * keeps the UI and the state together over several draws, which lets a test follow the view from
 * waiting through errors to figures. Repaint requests are taken from the context after a draw, to
 * show when the view wants another frame. The colour thresholds, column count and chart scale are
 * also tested directly.
 */
#include "ui/monitor_view/monitor_view.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "monitor/monitor_state.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/monitor_view/metrics_chart.hpp"
#include "ui/style/im_color.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::monitor_view {
namespace {

using monitor::Clock;
using monitor::MetricsSample;
using monitor::MonitorState;
using monitor::ProcSample;

constexpr std::uint64_t SESSION = 7;

// A 4-core server; `later` is the same machine 2 s on: CPU at 50 %, memory at
// 75 %, 1 MB/s received, one process at 50.1 % of a core and one at 50.0 %.
MetricsSample server(bool later) {
    MetricsSample s;
    s.hostname = "web-01";
    s.os = "Linux 6.1.0-13-amd64";
    s.cores = 4;
    // Over the two samples the total grows by 4000 and idle by 2000, so half the time was busy: 50
    // %.
    s.cpu_total = later ? 14000 : 10000;
    s.cpu_idle = later ? 7000 : 5000;
    s.mem_total_kb = 8000000;
    s.mem_available_kb = 2000000;
    s.swap_total_kb = 1000;
    s.swap_free_kb = 990;
    s.load = {6.0f, 1.5f, 0.25f};
    // 86400 + 3600 + 60 + 1: one day, one hour and one minute, with the last second dropped from
    // the text.
    s.uptime_secs = 90061;
    // 2,000,000 bytes in 2 s are 1,000,000 B/s, which the view divides by 1024 and shows as 976.6
    // КБ/с.
    s.net_rx_bytes = later ? 3000000 : 1000000;
    s.disks = {{"/", 1000, 900}, {"/srv/data", 1000, 100}};
    // "half" is listed before "busy" although it uses less, so the table has to sort to put "busy"
    // on top.
    s.procs = {{"half", 0, 10, 100}, {"busy", 0, 10, 101}};
    for (std::uint32_t pid = 200; pid < 210; ++pid) s.procs.push_back({"idle-" + std::to_string(pid), 0, 1, pid});
    if (later) {
        // 500 of the 4000 total ticks, times 4 cores, is 50.0 % of one core; 501 gives 50.1 %,
        // just over the limit for the warning colour.
        s.procs[0].ticks = 500;
        s.procs[1].ticks = 501;
    }
    return s;
}

void apply(MonitorState& state, MetricsSample sample, Clock::time_point at) {
    monitor::apply_monitor_sample(state, std::make_shared<const MetricsSample>(std::move(sample)), at);
}

struct MonitorScreen {
    // In the initialiser list `size` is the parameter, so `ui`, which is declared before the
    // member `size`, does not read it unset.
    explicit MonitorScreen(ImVec2 size = {1400, 900}) : ui(testing::HeadlessOptions{.display_size = size}), size(size) {}
    void draw() {
        ui.frames(2, [&] { testing::in_window([&] { show_monitor(state, SESSION); }, size); });
    }
    // The run drawn with exactly this text.
    std::optional<testing::DrawnText> find(std::string_view text) const {
        for (const auto& run : ui.texts())
            if (run.text == text) return run;
        return std::nullopt;
    }
    // A section caption, whose spaced letters read as words apart.
    std::optional<testing::DrawnText> caption(std::string_view text) const {
        for (auto run : ui.texts()) {
            // Drops the spaces between words as well, so callers pass the caption with no spaces
            // at all. The loop copies each run because this changes its text.
            std::erase(run.text, ' ');
            if (run.text == text) return run;
        }
        return std::nullopt;
    }
    bool shows(std::string_view text) const { return find(text).has_value(); }
    ImU32 colour_of(std::string_view text) const {
        auto found = find(text);
        // A missing text gives 0, a fully transparent colour that equals none of the opaque ones
        // it is compared with.
        return found ? found->colour : 0;
    }

    testing::HeadlessUi ui;
    ImVec2 size;
    MonitorState state;
};

// The topmost solid fill colours down a vertical line, in order, without repeats.
std::vector<ImU32> fills_down(const testing::HeadlessUi& ui, float x, float from_y, float to_y) {
    std::vector<ImU32> seen;
    // Samples one point at a time. Only neighbouring repeats are dropped, so a colour that returns
    // after another one is listed again.
    for (float y = from_y; y < to_y; y += 1.0f)
        if (auto c = ui.fill_colour_at({x, y}); c && (seen.empty() || seen.back() != *c)) seen.push_back(*c);
    return seen;
}

bool contains(const std::vector<ImU32>& colours, Rgba colour) {
    return std::ranges::find(colours, straight_color(colour)) != colours.end();
}

// One screen goes through all the states in turn, since what is shown depends on whether a sample
// has ever arrived as well as on the last error.
TEST(MonitorView, WaitingThenErrorThenZeroFiguresThenAFailureLineThatTheNextSampleClears) {
    MonitorScreen screen;
    const UiPalette p = palette_from_theme(style::theme_or_default(""));
    screen.draw();
    EXPECT_TRUE(screen.shows("Сбор метрик…"));
    EXPECT_EQ(screen.ui.texts().size(), 1u);
    EXPECT_FALSE(take_repaint_delay(*screen.ui.context()));  // the next event repaints

    screen.state.last_error = "Монитор доступен только для Linux-серверов";
    screen.draw();
    EXPECT_FALSE(screen.shows("Сбор метрик…"));
    EXPECT_TRUE(screen.shows("Монитор недоступен"));
    EXPECT_EQ(screen.colour_of("Монитор доступен только для Linux-серверов"), straight_color(p.text_muted));

    const auto t0 = Clock::now();
    // Rates need an earlier sample to compare with, so this first one gives 0 % and 0 Б/с.
    apply(screen.state, server(false), t0);
    screen.draw();
    EXPECT_TRUE(screen.shows("web-01"));
    EXPECT_TRUE(screen.shows("0%"));
    EXPECT_TRUE(screen.shows("↓ 0 Б/с"));
    EXPECT_TRUE(screen.ui.find_text("PID"));
    EXPECT_FALSE(screen.shows("busy"));  // no figures yet: an empty table
    EXPECT_FALSE(screen.shows("Последнее обновление"));
    // Between samples nothing moves: once laid out, no frame is asked for.
    screen.draw();
    // Throws away any request left by the draws so far, so that the checks below speak only of the
    // next draw.
    take_repaint_request(*screen.ui.context());
    screen.draw();
    EXPECT_FALSE(take_repaint_delay(*screen.ui.context()));
    EXPECT_FALSE(take_repaint_request(*screen.ui.context()));

    apply(screen.state, server(true), t0 + std::chrono::seconds(2));
    // New figures move toward their values, a frame every 33 ms until they are there.
    screen.draw();
    auto delay = take_repaint_delay(*screen.ui.context());
    ASSERT_TRUE(delay);
    EXPECT_NEAR(*delay, 0.033, 1e-9);
    // Half a second is long enough for the moving figures to arrive, after which neither kind of
    // repaint is asked for.
    screen.ui.advance(0.5);
    screen.draw();
    EXPECT_FALSE(take_repaint_request(*screen.ui.context()));
    EXPECT_FALSE(take_repaint_delay(*screen.ui.context()));
    // A failed sample sets the error but keeps the last good one, so the table stays and a warning
    // line is added.
    monitor::apply_monitor_sample(screen.state, std::unexpected(std::string("канал закрыт")), t0);
    screen.draw();
    EXPECT_TRUE(screen.shows("busy"));  // the figures stay
    EXPECT_EQ(screen.colour_of("Последнее обновление не удалось: канал закрыт"), straight_color(p.warning));
    auto host = screen.find("web-01");
    ASSERT_TRUE(host);
    // The status dot lies 13 points left of the host name, level with its middle; the scan covers
    // 8 points either way.
    const float dot_y = (host->min.y + host->max.y) * 0.5f;
    EXPECT_TRUE(contains(fills_down(screen.ui, host->min.x - 13.0f, dot_y - 8, dot_y + 8), p.warning));

    apply(screen.state, server(true), t0 + std::chrono::seconds(4));
    screen.draw();
    EXPECT_FALSE(screen.shows("Последнее обновление"));
    // Uses the host name's place from the earlier draw, so this also relies on the failure line
    // not moving the heading.
    EXPECT_TRUE(contains(fills_down(screen.ui, host->min.x - 13.0f, dot_y - 8, dot_y + 8), p.success));
}

TEST(MonitorView, FiguresOfTwoSamples) {
    MonitorScreen screen;
    const UiPalette p = palette_from_theme(style::theme_or_default(""));
    const auto t0 = Clock::now();
    apply(screen.state, server(false), t0);
    // Both samples are in before the first draw, so the texts and bars can be checked without
    // moving the clock.
    apply(screen.state, server(true), t0 + std::chrono::seconds(2));
    screen.draw();

    for (const char* text : {"Ядер: 4", "Аптайм: 1 д 1 ч 1 мин", "Linux 6.1.0-13-amd64", "50%", "75%",
                             "5.7 ГБ из 7.6 ГБ", "↓ 976.6 КБ/с", "↑ 0 Б/с", "6.00", "5 мин: 1.50 · 15 мин: 0.25",
                             "ядер: 4", "swap", "1%", "/srv/data"})
        EXPECT_TRUE(screen.shows(text)) << text;
    // Only "Процесс" of the table's header is translated; top 8 of 12.
    EXPECT_TRUE(screen.ui.find_text("Процесс"));
    EXPECT_TRUE(screen.ui.find_text("RAM"));
    int rows = 0;
    // Each comparison adds 0 or 1. Eight rows less "busy" and "half" leave six idle ones.
    for (const auto& text : screen.ui.texts()) rows += text.text.starts_with("idle-");
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(screen.colour_of("50.1%"), straight_color(p.warning));
    EXPECT_EQ(screen.colour_of("50.0%"), straight_color(p.text));
    auto busy = screen.find("busy");
    auto half = screen.find("half");
    ASSERT_TRUE(busy && half);
    EXPECT_LT(busy->min.y, half->min.y);

    // 0.9 is not above 0.9: the disk's bar is in warning; swap always is.
    auto disk = screen.find("900.0 КБ / 1000.0 КБ · 90%");
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->colour, straight_color(p.text_muted));
    auto root = screen.find("/");
    ASSERT_TRUE(root);
    // Looks down from the mount point's label, a few points in from its left edge, where even a
    // short bar would be crossed.
    EXPECT_TRUE(contains(fills_down(screen.ui, root->min.x + 4, root->max.y, root->max.y + 20), p.warning));
    auto swap = screen.find("swap");
    ASSERT_TRUE(swap);
    EXPECT_TRUE(contains(fills_down(screen.ui, swap->min.x + 1, swap->max.y, swap->max.y + 20), p.warning));

    // A load of 6 on 4 cores fills the bar, in danger.
    auto load = screen.find("5 мин: 1.50 · 15 мин: 0.25");
    ASSERT_TRUE(load);
    // 6 / 4 = 1.5 is more than a full bar. The scan runs 200 points in from the left, where a
    // nearly empty bar would show no danger colour.
    const auto bar = fills_down(screen.ui, load->min.x + 200, load->max.y, load->max.y + 60);
    EXPECT_TRUE(contains(bar, p.danger));
}

TEST(MonitorView, CardsInFourColumnsAboveAThousandPointsElseTwo) {
    EXPECT_EQ(monitor_columns(1004.0f), 2);
    EXPECT_EQ(monitor_columns(1005.0f), 4);
    for (auto [width, columns] : {std::pair{1400.0f, 4}, std::pair{900.0f, 2}}) {
        // Taller than the default screen, to give the two-column layout room for its extra rows of
        // cards.
        MonitorScreen screen({width, 1400});
        const auto t0 = Clock::now();
        apply(screen.state, server(false), t0);
        apply(screen.state, server(true), t0 + std::chrono::seconds(2));
        screen.draw();
        auto cpu = screen.caption("ПРОЦЕССОР");
        auto net = screen.caption("СЕТЬ");
        auto procs = screen.caption("ПРОЦЕССЫ—ТОППОCPU");
        auto disks = screen.caption("ДИСКИ");
        ASSERT_TRUE(cpu && net && procs && disks);
        // Cards in one row share the same top, so equal heights must occur exactly when there are
        // four columns.
        EXPECT_EQ(cpu->min.y == net->min.y, columns == 4) << width;
        EXPECT_EQ(disks->min.y == procs->min.y, columns == 4) << width;
    }
}

TEST(UsageColor, DangerAboveNineTenthsWarningAboveSevenTenths) {
    const UiPalette p = palette_from_theme(style::theme_or_default(""));
    EXPECT_EQ(usage_color(p, 0.95f), p.danger);
    // Both limits are exclusive: 0.9 itself is still a warning and 0.7 still the accent. NaN is
    // above neither limit and ends up with the accent too.
    EXPECT_EQ(usage_color(p, 0.9f), p.warning);
    EXPECT_EQ(usage_color(p, 0.8f), p.warning);
    EXPECT_EQ(usage_color(p, 0.7f), p.accent);
    EXPECT_EQ(usage_color(p, std::nanf("")), p.accent);
}

TEST(MetricsChart, TopFromTheGreatestValueIgnoringNaN) {
    const float nan = std::nanf("");
    // Without a fixed top the scale is 1.15 times the greatest value, and that value counts as at
    // least 1. So no data gives 1.15, and a peak of 10 gives 11.5.
    EXPECT_FLOAT_EQ(chart_top({}, std::nullopt), 1.15f);
    EXPECT_FLOAT_EQ(chart_top(std::vector<ChartSeries>{{{0, 0, 0}, {}}}, std::nullopt), 1.15f);
    EXPECT_FLOAT_EQ(chart_top(std::vector<ChartSeries>{{{nan, 4}, {}}, {{10}, {}}}, std::nullopt), 11.5f);
    // A fixed top wins even over larger values, but is raised to 0.001 when it is 0, so the scale
    // never has zero height.
    EXPECT_FLOAT_EQ(chart_top(std::vector<ChartSeries>{{{500}, {}}}, 100.0f), 100.0f);
    EXPECT_FLOAT_EQ(chart_top({}, 0.0f), 0.001f);
}

// The newest value sits at the right edge, older ones one 89th of the width
// apart; the band under the line fades to the line's own colour at alpha 0.
TEST(MetricsChart, FillsInFromTheRightWithABandFadingToTheLinesHue) {
    testing::HeadlessUi ui;
    const Rgba colour = rgb(76, 194, 128);
    const std::vector<ChartSeries> series{{{0, 50, 100}, colour}, {{40}, rgb(255, 0, 0)}};
    ui.frames(2, [&] {
        testing::in_window([&] {
            ImGui::SetCursorScreenPos({20, 20});
            // 178 is 89 × 2, which puts neighbouring values 2 points apart. With a top of 100 and
            // a height of 56, the value 50 lies 28 points above the bottom, at y 48.
            metrics_chart(series, 100.0f, 178.0f, 56.0f);
        });
    });
    // Area (20,20)-(198,76); step 2; points (194,76), (196,48), (198,20).
    EXPECT_EQ(ui.fill_colour_at({198, 21}), straight_color(colour));  // the newest point's dot
    int band_bottom = 0, band_top = 0;
    // Keeps red, green and blue and clears only the alpha. Fading to transparent black instead
    // would darken the band on its way down.
    const ImU32 clear = straight_color(fade(colour, 0.3f)) & ~IM_COL32_A_MASK;
    const ImDrawData& data = ui.draw_data();
    for (int l = 0; l < data.CmdListsCount; ++l)
        for (const ImDrawVert& v : data.CmdLists[l]->VtxBuffer) {
            band_bottom += v.col == clear && v.pos.y == 76.0f;
            // The band's upper corners have the line's colour at alpha 0.3; two segments with two
            // corners each give at least 4.
            band_top += v.col == straight_color(fade(colour, 0.3f)) && v.pos.x >= 194.0f;
            EXPECT_NE(v.col, IM_COL32(255, 0, 0, 255)) << "a single value draws nothing";
        }
    EXPECT_EQ(band_bottom, 4);  // two segments, two bottom corners each
    EXPECT_GE(band_top, 4);
}

}  // namespace
}  // namespace skelvane::ui::monitor_view
