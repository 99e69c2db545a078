// The files tab with a folder of many entries, on the private sshd:
//  - list: listing the folder over SFTP, then building the view's visible
//    list the first time (the names ranked), each also on its own;
//  - refilter: one character typed into the filter (the visible list built
//    again from the prepared names); first_filter: the first character
//    typed after a listing arrived (the lower-case forms made then);
//  - resort/<key>: the visible list sorted again by each key (the direction
//    turned every time);
//  - frame/<layout>/<entries>: the CPU of a steady frame of the whole files
//    tab in list and tiles layout, for a folder of 100 and of N entries.
// Frames are headless: the toolkit's layout and draw lists, no GPU.
//
//   files_view_bench [--entries N] [benchmark flags]     default N = 100000
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/bench_server.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "sftp/client.hpp"
#include "sftp/listing.hpp"
#include "sftp/open_client.hpp"
#include "ui/sftp_view/files_view.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

namespace fs = std::filesystem;
using namespace skelvane;

std::size_t g_entries = 100000;

// A folder of `count` entries: one in a hundred a folder, the files of
// assorted names, kinds and sizes.
void make_folder(const fs::path& folder, std::size_t count) {
    static const char* const kinds[] = {".jpg", ".png", ".txt", ".tar.gz", ".cpp", ".log", "", ".PDF"};
    fs::create_directories(folder);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string stem = (i % 3 == 0 ? "Photo_" : i % 3 == 1 ? "report-" : "файл ") + std::to_string(i * 7919 % count);
        if (i % 100 == 0) {
            fs::create_directory(folder / ("dir " + stem));
            continue;
        }
        const fs::path file = folder / (stem + kinds[i % 8]);
        std::ofstream{file};
        fs::resize_file(file, (i * 2654435761u) % 100000);
    }
}

struct Folder {
    std::vector<sftp::FileEntry> entries;
    double list_seconds = 0.0;
};

struct Server {
    skelvane::testing::BenchServer server;
    skelvane::testing::TempDir root;
    std::shared_ptr<sftp::SftpClient> client;

    Server() {
        skelvane::testing::give_to_test_user(root.path());
        auto started = server.harness().run(sftp::start_sftp_client(*server.session()));
        if (!started) {
            std::fprintf(stderr, "sftp start failed: %s\n", started.error().render().c_str());
            std::exit(1);
        }
        client = *started;
    }
    std::vector<sftp::FileEntry> list(const fs::path& folder) {
        auto listed = server.harness().run(sftp::list_dir(client, folder.string()));
        if (!listed) {
            std::fprintf(stderr, "listing failed: %s\n", listed.error().render().c_str());
            std::exit(1);
        }
        return std::move(*listed);
    }
};

Server& server() {
    static Server s;
    return s;
}

// The folder of `count` entries, made and listed once.
const std::vector<sftp::FileEntry>& folder(std::size_t count) {
    static std::map<std::size_t, std::vector<sftp::FileEntry>> listed;
    auto found = listed.find(count);
    if (found != listed.end()) return found->second;
    const fs::path path = server().root / std::to_string(count);
    make_folder(path, count);
    return listed[count] = server().list(path);
}

ui::FilesViewState view_of(std::vector<sftp::FileEntry> entries) {
    ui::FilesViewState view{config::HostProfile{}};
    view.sftp = server().client;
    view.entries = std::move(entries);
    ++view.listing_generation;
    view.listed_once = true;
    view.current_dir = server().root.path().string();
    return view;
}

void list(benchmark::State& state) {
    const fs::path path = server().root / "listed";
    if (!fs::exists(path)) make_folder(path, g_entries);
    config::Settings settings;
    using Clock = std::chrono::steady_clock;
    double sftp_seconds = 0.0, build_seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<sftp::FileEntry> listed = server().list(path);
        const auto listed_at = Clock::now();
        // Moved in, as a listing's event is applied.
        ui::FilesViewState view = view_of(std::move(listed));
        benchmark::DoNotOptimize(ui::visible_entries(view, settings).size());
        sftp_seconds += std::chrono::duration<double>(listed_at - start).count();
        build_seconds += std::chrono::duration<double>(Clock::now() - listed_at).count();
    }
    state.counters["entries"] = static_cast<double>(g_entries);
    // Of each iteration: the SFTP listing, then the view's first visible list.
    state.counters["sftp_ms"] = benchmark::Counter(sftp_seconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["first_build_ms"] = benchmark::Counter(build_seconds * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(list)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void refilter(benchmark::State& state) {
    ui::FilesViewState view = view_of(folder(g_entries));
    config::Settings settings;
    view.filter = "phot";
    ui::visible_entries(view, settings);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        view.filter = longer ? "photo" : "phot";
        benchmark::DoNotOptimize(ui::visible_entries(view, settings).size());
    }
}
BENCHMARK(refilter)->Unit(benchmark::kMillisecond);

// The first character typed after a listing arrived: the names' lower-case
// forms are made then.
void first_filter(benchmark::State& state) {
    ui::FilesViewState view = view_of(folder(g_entries));
    config::Settings settings;
    for (auto _ : state) {
        state.PauseTiming();
        ++view.listing_generation;
        view.filter.clear();
        ui::visible_entries(view, settings);
        state.ResumeTiming();
        view.filter = "p";
        benchmark::DoNotOptimize(ui::visible_entries(view, settings).size());
    }
}
BENCHMARK(first_filter)->Unit(benchmark::kMillisecond);

void resort(benchmark::State& state) {
    ui::FilesViewState view = view_of(folder(g_entries));
    config::Settings settings;
    settings.sftp_sort = static_cast<config::SortKey>(state.range(0));
    ui::visible_entries(view, settings);
    for (auto _ : state) {
        settings.sftp_sort_descending = !settings.sftp_sort_descending;
        benchmark::DoNotOptimize(ui::visible_entries(view, settings).size());
    }
    static const char* const keys[] = {"name", "size", "modified", "kind", "permissions"};
    state.SetLabel(keys[state.range(0)]);
}
BENCHMARK(resort)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void frame(benchmark::State& state) {
    const auto layout = state.range(0) == 0 ? config::FilesLayout::List : config::FilesLayout::Tiles;
    const std::size_t count = state.range(1) == 0 ? 100 : g_entries;
    ui::FilesViewState view = view_of(folder(count));
    config::Settings settings;
    settings.sftp_layout = layout;
    ui::testing::HeadlessUi ui;
    const ui::FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), server().server.harness().runtime().executor()};
    const ui::FilesTab tab{.connected = true, .ssh = server().server.session(), .session_id = 1, .thumbnails = {}};
    auto draw = [&] {
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1200, 760});
            ImGui::Begin("files", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            config::Settings copy = settings;
            ui::show_files_view(view, tasks, tab, copy);
            ImGui::End();
        });
    };
    // Scrolled half-way down, with the pointer over the entries.
    ui.mouse_move({600, 400});
    for (int i = 0; i < 3; ++i) draw();
    ui.wheel(-static_cast<float>(count) / 8.0f);
    for (int i = 0; i < 3; ++i) draw();
    for (auto _ : state) draw();
    state.SetLabel(std::string(layout == config::FilesLayout::List ? "list" : "tiles") + "/" + std::to_string(count));
    state.counters["vertices"] = ui.draw_data().TotalVtxCount;
}
BENCHMARK(frame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            g_entries = std::strtoul(argv[++i], nullptr, 10);
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
