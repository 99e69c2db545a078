// CPU time of the home screen over 1,000 saved hosts in 50 groups: a steady
// frame (nothing changes), and a frame in which one more letter of a search
// is typed. Toolkit layout and draw-list building included, no GPU work.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "ui/home/home_screen.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

using namespace skelvane::ui;
using skelvane::config::HostProfile;

std::vector<HostProfile> thousand_hosts() {
    std::vector<HostProfile> hosts;
    for (int i = 0; i < 1000; ++i) {
        HostProfile host;
        host.name = (i % 3 ? "web-" : "Узел-") + std::to_string(i);
        host.group = "group " + std::to_string(i % 50);
        host.host = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
        host.port = i % 7 ? 22 : static_cast<std::uint16_t>(2200 + i);
        host.username = "admin";
        hosts.push_back(std::move(host));
    }
    return hosts;
}

struct Home {
    std::vector<HostProfile> hosts = thousand_hosts();
    std::string search;
    std::string quick_connect;
    home::HostListCache cache;
    std::uint64_t revision = 1;
    testing::HeadlessUi ui;

    void frame() {
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1200, 760});
            ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            benchmark::DoNotOptimize(home::show_hosts_screen({hosts, revision, &search, &quick_connect, &cache}));
            ImGui::End();
        });
    }
};

void home_steady_frame(benchmark::State& state) {
    Home home;
    for (int i = 0; i < 3; ++i) home.frame();
    for (auto _ : state) home.frame();
    state.counters["vertices"] = home.ui.draw_data().TotalVtxCount;
}

// Each frame sees the search one letter longer: "w" up to "web-12", then again.
void home_search_letter(benchmark::State& state) {
    Home home;
    for (int i = 0; i < 3; ++i) home.frame();
    const std::string typed = "web-12";
    std::size_t letters = 0;
    for (auto _ : state) {
        letters = letters % typed.size() + 1;
        home.search = typed.substr(0, letters);
        home.frame();
    }
}

// For comparison: the list regrouped and lower-cased again every frame, as
// it would be without the cache.
void home_frame_without_cache(benchmark::State& state) {
    Home home;
    for (int i = 0; i < 3; ++i) home.frame();
    for (auto _ : state) {
        ++home.revision;
        home.frame();
    }
}

BENCHMARK(home_steady_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(home_search_letter)->Unit(benchmark::kMicrosecond);
BENCHMARK(home_frame_without_cache)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
