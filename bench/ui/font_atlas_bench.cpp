// Time and memory of building the font atlas for a language: the cost of
// starting the program and of every language change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "i18n/i18n.hpp"
#include "ui/fonts/font_library.hpp"

namespace {

using skelvane::i18n::Language;

// Everything the atlas and the FreeType builder allocate goes through the
// toolkit's allocator; counting there gives the atlas's own memory.
// The background bake allocates on its own thread.
struct AllocationCount {
    std::atomic<std::size_t> live = 0;
    std::atomic<std::size_t> peak = 0;
} counted;

void* counting_alloc(std::size_t size, void*) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    *block = size;
    const std::size_t live = counted.live += size;
    std::size_t peak = counted.peak.load();
    while (live > peak && !counted.peak.compare_exchange_weak(peak, live)) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void counting_free(void* pointer, void*) {
    if (!pointer) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    counted.live -= *block;
    std::free(block);
}

// `complete`: until the language's whole repertoire is baked; otherwise
// until setup() returns, when the interface can draw in the language. The
// memory figures are those of the complete set.
void atlas_build(benchmark::State& state, Language language, bool complete) {
    ImGui::SetAllocatorFunctions(counting_alloc, counting_free);
    std::size_t retained = 0, peak = 0;
    int width = 0, height = 0, glyphs = 0;
    for (auto _ : state) {
        const std::size_t before = counted.live;
        counted.peak = before;
        skelvane::ui::FontLibrary fonts;
        const auto start = std::chrono::steady_clock::now();
        if (auto built = fonts.setup(language); !built) {
            state.SkipWithError(built.error().render().c_str());
            break;
        }
        const auto shown = std::chrono::steady_clock::now();
        fonts.finish();
        const auto done = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>((complete ? done : shown) - start).count());
        retained = counted.live - before;
        peak = counted.peak - before;
        width = fonts.atlas()->TexWidth;
        height = fonts.atlas()->TexHeight;
        glyphs = 0;
        for (const ImFont* font : fonts.atlas()->Fonts) glyphs += font->Glyphs.Size;
    }
    constexpr double MB = 1024.0 * 1024.0;
    state.counters["retained_MB"] = static_cast<double>(retained) / MB;
    state.counters["peak_MB"] = static_cast<double>(peak) / MB;
    state.counters["texture_MB"] = static_cast<double>(width) * height / MB;
    state.counters["texture_w"] = width;
    state.counters["texture_h"] = height;
    state.counters["glyphs"] = glyphs;
}

// English stands for every Latin-script language; Russian adds nothing to it
// but shows the source texts. "shown": what a start or a language change
// waits for; "complete": with the CJK repertoire baked in the background.
BENCHMARK_CAPTURE(atlas_build, latin_cyrillic_english, Language::English, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, russian, Language::Russian, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, japanese_shown, Language::Japanese, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, japanese_complete, Language::Japanese, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, korean_shown, Language::Korean, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, korean_complete, Language::Korean, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, chinese_simplified_shown, Language::ChineseSimplified, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atlas_build, chinese_simplified_complete, Language::ChineseSimplified, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
