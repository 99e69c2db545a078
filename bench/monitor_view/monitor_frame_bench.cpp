// CPU time of one monitor frame with full histories (90 values a chart),
// eight processes, six disks and swap: the view draws while its values move
// after each sample. Toolkit layout and draw-list building included, no GPU work.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <memory>
#include <string>

#include "monitor/monitor_state.hpp"
#include "ui/monitor_view/monitor_view.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

using namespace skelvane;

// Builds the nth sample of a series from n alone, so a run is repeatable. The total CPU counter
// grows by 3200 a step and the sent bytes by 400,000, which is 200,000 bytes a second at the
// two-second spacing used below.
monitor::MetricsSample sample(int n) {
    monitor::MetricsSample s;
    s.hostname = "build-server-01.example.org";
    s.os = "Linux 6.1.0-13-amd64";
    s.cores = 16;
    s.cpu_total = 100000 + static_cast<std::uint64_t>(n) * 3200;
    s.cpu_idle = 50000 + static_cast<std::uint64_t>(n) * (800 + (n % 7) * 200);
    s.mem_total_kb = 32000000;
    // Falls from 12,000,000 to 10,100,000 kB over twenty samples and then jumps back, so the
    // memory chart keeps moving.
    s.mem_available_kb = 12000000 - static_cast<std::uint64_t>(n % 20) * 100000;
    s.swap_total_kb = 2000000;
    s.swap_free_kb = 1900000;
    s.load = {3.2f, 2.9f, 2.5f};
    s.uptime_secs = 1234567;
    s.net_rx_bytes = static_cast<std::uint64_t>(n) * 3000000 + static_cast<std::uint64_t>(n % 5) * 900000;
    s.net_tx_bytes = static_cast<std::uint64_t>(n) * 400000;
    for (const char* mount : {"/", "/boot", "/home", "/var/lib/docker", "/srv/backup", "/mnt/nas"})
        s.disks.push_back({mount, 500000000, 200000000});
    // The counter grows by pid % 13 a sample: pid 25 gains 12, pid 26 nothing.
    for (std::uint32_t pid = 1; pid <= 300; ++pid)
        s.procs.push_back({"worker-" + std::to_string(pid), static_cast<std::uint64_t>(n) * (pid % 13), pid * 10, pid});
    return s;
}

void monitor_frame(benchmark::State& state) {
    const ImVec2 size(static_cast<float>(state.range(0)), 900.0f);
    ui::testing::HeadlessUi ui(ui::testing::HeadlessOptions{.display_size = size});
    monitor::MonitorState monitor;
    const auto start = monitor::Clock::now();
    // The 95 samples exceed the 90 values a chart shows, so the histories are full before timing
    // starts.
    for (int n = 0; n < 95; ++n)
        monitor::apply_monitor_sample(monitor, std::make_shared<const monitor::MetricsSample>(sample(n)),
                                      start + std::chrono::seconds(2 * n));
    // Position and size must be set before Begin, which applies them to the window it opens.
    auto frame = [&] {
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("monitor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ui::monitor_view::show_monitor(monitor, 1);
            ImGui::End();
        });
    };
    // Dear ImGui settles sizes over the first frames, so these run untimed.
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    // Read after the loop, so it describes the last frame drawn.
    state.counters["vertices"] = ui.draw_data().TotalVtxCount;
}
// Four columns of cards, and two.
BENCHMARK(monitor_frame)->Arg(1400)->Arg(900)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
