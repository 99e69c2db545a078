// The remote editor and image viewer's costs on the UI thread and the
// blocking pool:
//  - a 300 KB source: colouring it whole, the first frame (which colours
//    only the lines in view), a frame with one keystroke (the edited line is
//    recoloured until its end state matches), a frame while scrolling;
//  - an 8 MiB plain text: a frame while scrolling;
//  - thumbnails of 12-megapixel JPEG and PNG photos: decode time, and the
//    peak memory of three decodes in flight at once.
// Frames are headless: the toolkit's layout and draw lists, no GPU.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "images/decode.hpp"
#include "syntax/line_colouring.hpp"
#include "ui/editor/code_editor.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

namespace fs = std::filesystem;
using namespace skelvane;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 300 KB of real C++: this project's own sources, one after another.
const std::string& source_300k() {
    static const std::string text = [] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(SKELVANE_SOURCE_DIR) / "src"))
            if (entry.path().extension() == ".cpp") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::string all;
        while (all.size() < 300'000)
            for (const auto& file : files) all += read_file(file);
        all.resize(300'000);
        return all;
    }();
    return text;
}

const std::string& plain_8mib() {
    static const std::string text = [] {
        std::string all;
        for (int i = 1; all.size() < (8u << 20); ++i) all += "log line " + std::to_string(i) + ": nothing happened\n";
        return all;
    }();
    return text;
}

void colour_whole_source(benchmark::State& state) {
    editor::TextBuffer buffer(source_300k());
    for (auto _ : state) {
        syntax::LineColouring colouring("cpp");
        colouring.reset(buffer.line_count());
        colouring.colour_through(buffer.line_count() - 1, [&](std::size_t i) { return buffer.line(i); });
        benchmark::DoNotOptimize(colouring.spans(0).size());
    }
    state.counters["lines"] = static_cast<double>(buffer.line_count());
}
BENCHMARK(colour_whole_source)->Unit(benchmark::kMillisecond);

// An editor filling a 1200 × 760 window.
struct EditorFrame {
    ui::testing::HeadlessUi ui;
    ui::CodeEditor editor;

    EditorFrame(const std::string& text, std::string language) : editor(text, std::move(language)) {}
    void frame() {
        ui.frame([this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1200, 760});
            ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ui::code_editor("##code", editor, {.font_size = 14.0f});
            ImGui::End();
        });
    }
    // Puts the mouse over the text and clicks, so keys reach the editor.
    void focus() {
        ui.mouse_move({600, 380});
        ui.mouse_button(ImGuiMouseButton_Left, true);
        frame();
        ui.mouse_button(ImGuiMouseButton_Left, false);
        frame();
    }
};

void first_coloured_frame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EditorFrame rig(source_300k(), "cpp");
        state.ResumeTiming();
        rig.frame();
    }
}
BENCHMARK(first_coloured_frame)->Unit(benchmark::kMillisecond);

void frame_with_keystroke(benchmark::State& state) {
    EditorFrame rig(source_300k(), "cpp");
    rig.frame();
    rig.focus();
    rig.editor.buffer.move_caret_to(rig.editor.buffer.line_start(20), false);
    rig.frame();
    // Typing a character, then erasing it, so the line keeps its length.
    bool erase = false;
    for (auto _ : state) {
        if (erase)
            rig.ui.key(SDL_SCANCODE_BACKSPACE, true);
        else
            rig.ui.text("x");
        rig.frame();
        rig.ui.key(SDL_SCANCODE_BACKSPACE, false);
        erase = !erase;
    }
}
BENCHMARK(frame_with_keystroke)->Unit(benchmark::kMicrosecond);

// One wheel notch a frame, from the top down and back.
void scroll_frames(benchmark::State& state, const std::string& text, std::string language) {
    EditorFrame rig(text, std::move(language));
    rig.frame();
    rig.ui.mouse_move({600, 380});
    int step = 0;
    for (auto _ : state) {
        rig.ui.wheel(step++ % 400 < 200 ? -1.0f : 1.0f);
        rig.frame();
    }
}
void scroll_source_frame(benchmark::State& state) { scroll_frames(state, source_300k(), "cpp"); }
void scroll_plain_8mib_frame(benchmark::State& state) { scroll_frames(state, plain_8mib(), ""); }
BENCHMARK(scroll_source_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(scroll_plain_8mib_frame)->Unit(benchmark::kMicrosecond);

// 4000 × 3000 photos made once by ImageMagick and kept beside the benchmark.
const std::string& photo(const std::string& name) {
    static std::map<std::string, std::string> photos;
    if (auto found = photos.find(name); found != photos.end()) return found->second;
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "editor_bench_photos";
    const fs::path file = folder / name;
    if (!fs::exists(file)) {
        fs::create_directories(folder);
        const bool jpeg = file.extension() == ".jpg";
        const fs::path part = folder / ("part-" + name);  // renamed once complete
        const std::string command = "convert -size 4000x3000 gradient:'#204080'-'#e0c060' -attenuate " +
                                    std::string(jpeg ? "0.4" : "0.08") + " +noise Gaussian -depth 8 -quality 90 '" +
                                    part.string() + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        fs::rename(part, file);
    }
    return photos[name] = read_file(file);
}

void thumbnail_decode(benchmark::State& state, const std::string& name) {
    const std::string& bytes = photo(name);
    for (auto _ : state) {
        auto image = images::decode_image(bytes, images::THUMB_MAX_SIDE);
        if (!image) state.SkipWithError(image.error().render().c_str());
        benchmark::DoNotOptimize(image);
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
void thumbnail_decode_jpeg_12mp(benchmark::State& state) { thumbnail_decode(state, "photo.jpg"); }
void thumbnail_decode_png_12mp(benchmark::State& state) { thumbnail_decode(state, "photo.png"); }
BENCHMARK(thumbnail_decode_jpeg_12mp)->Unit(benchmark::kMillisecond);
BENCHMARK(thumbnail_decode_png_12mp)->Unit(benchmark::kMillisecond);

long resident_peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

// Three thumbnails decoded at once, as the file view allows: the growth of
// the resident peak over the resident size before them.
void thumbnails_three_in_flight(benchmark::State& state) {
    const std::string& jpeg = photo("photo.jpg");
    const std::string& png = photo("photo.png");
    double growth_mib = 0.0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
        const long before = resident_peak_kib();
        std::vector<std::jthread> decoders;
        for (const std::string* bytes : {&jpeg, &png, &jpeg})
            decoders.emplace_back(
                [bytes] { benchmark::DoNotOptimize(images::decode_image(*bytes, images::THUMB_MAX_SIDE)); });
        decoders.clear();
        growth_mib = static_cast<double>(resident_peak_kib() - before) / 1024.0;
    }
    state.counters["peak_growth_MiB"] = growth_mib;
}
BENCHMARK(thumbnails_three_in_flight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
