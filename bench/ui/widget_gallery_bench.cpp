// CPU time of one interface frame: every themed widget drawn once, the
// toolkit's layout and draw-list building included (no GPU work).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "ui/testing/gallery.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

using namespace skelvane::ui;

void widget_gallery_frame(benchmark::State& state) {
    testing::HeadlessUi ui;
    WidgetGalleryState gallery;
    auto draw = [&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1200, 760});
        ImGui::Begin("gallery", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        widget_gallery(gallery);
        ImGui::End();
    };
    ui.frames(3, draw);  // settle animations and the first-use caches
    for (auto _ : state) ui.frame(draw);
    state.counters["vertices"] = ui.draw_data().TotalVtxCount;
}

BENCHMARK(widget_gallery_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
