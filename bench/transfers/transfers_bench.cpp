// Many files dropped on the files view at once: every file its own row and
// task on one SFTP client, against one `sftp` put of the same files on the
// same private sshd in the same run. Meanwhile the view's frames draw the
// transfers strip with the "All transfers" popup open, as a user watching
// them would; their CPU time is measured on the drawing thread alone.
// Prints the wall times, the ratio (sftp's time / ours: at least 0.8 is the
// goal), the frame CPU (mean, 95th percentile, worst; under 1 ms is the
// goal) and the process's peak RSS.
//
// Every run drops on the same SFTP client, as a session does; with
// --fresh-client each run after the first opens a new one.
//
//   transfers_bench [--files N] [--kib K] [--runs R] [--fresh-client]
//   default: 1000 files of 64 KiB, 3 runs
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/app_events.hpp"
#include "fixtures/bench_server.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "i18n/i18n.hpp"
#include "sftp/open_client.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/transfers.hpp"
#include "ui/sftp_view/transfers_panel.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// sftp with the server's key and known_hosts, in batch mode, reading `put`
// from its input.
std::vector<std::string> sftp_command(const testing::BenchServer& server) {
    auto command = server.ssh_command({});
    command[0] = "sftp";
    for (auto it = command.begin(); it != command.end(); ++it) {
        if (*it == "-p") *it = "-P";
        if (*it == "-l") {
            command.erase(it, it + 2);
            break;
        }
    }
    command.insert(command.end(), {"-q", "-b", "-", std::string(testing::kTestUser) + "@" + server.host()});
    return command;
}

struct Frames {
    std::vector<double> cpu_ms;
    double mean() const {
        double sum = 0;
        for (double v : cpu_ms) sum += v;
        return cpu_ms.empty() ? 0 : sum / static_cast<double>(cpu_ms.size());
    }
    double quantile(double q) const {
        if (cpu_ms.empty()) return 0;
        std::vector<double> sorted = cpu_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
    }
};

// One drop of `files` into `remote`, drawn until every row has ended.
// Returns our wall time; the frames are added to `frames`.
double drop_and_watch(std::shared_ptr<sftp::SftpClient> client, runtime::IoRuntime& runtime,
                      const std::vector<fs::path>& files, const fs::path& remote, Frames& frames, bool& failed) {
    config::HostProfile profile;
    ui::FilesViewState view(profile);
    view.sftp = std::move(client);
    view.current_dir = remote.string();
    view.files_view_visible = true;
    testing::AppEvents app;
    ui::FilesTasks tasks{app.sink(), runtime.executor()};
    ui::testing::HeadlessUi screen({.display_size = {1400, 900}});
    const std::string status = "Объектов: 0";
    const auto draw = [&] {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("files", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPosY(size.y - 40.0f);
        ui::transfers_strip(view, status, ImGui::GetContentRegionAvail().x, 1);
        ImGui::End();
    };

    screen.frames(2, draw);
    static const bool told = [] {
        std::printf("peak RSS before the first drop (fonts, server, files made): %.1f MiB\n", peak_rss_mib());
        return true;
    }();
    (void)told;
    const auto start = Clock::now();
    ui::upload_files(view, files, remote.string(), tasks);
    // Opens the popup with the strip's button, then watches.
    screen.frames(2, draw);
    const auto button = screen.find_text(i18n::tr("Показать все ({n})", {{"n", std::to_string(files.size())}}));
    if (button) screen.click(button->centre(), draw);
    std::size_t ended = 0;
    auto last_end = start;
    double longest_gap = 0;
    std::size_t gap_after = 0;
    while (ended < files.size()) {
        while (auto message = app.next_message(std::chrono::milliseconds(0))) {
            if (auto* done = std::get_if<session::events::TransferDone>(&message->event)) {
                if (seconds_since(last_end) > longest_gap) {
                    longest_gap = seconds_since(last_end);
                    gap_after = ended;
                }
                last_end = Clock::now();
                ++ended;
                if (!done->result) {
                    std::fprintf(stderr, "upload failed: %s\n", done->result.error().c_str());
                    failed = true;
                }
            }
            ui::apply_sftp_event(view, message->event, tasks);
        }
        const double before = thread_cpu_ms();
        screen.frame(draw);
        frames.cpu_ms.push_back(thread_cpu_ms() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    const double ours = seconds_since(start);
    std::printf("longest wait for a row to end: %.2f s (after %zu rows)\n", longest_gap, gap_after);
    if (!screen.find_text(i18n::tr("Передачи"))) {
        std::fprintf(stderr, "the popup was not open\n");
        failed = true;
    }
    return ours;
}

int run(int count, int kib, int runs, bool fresh_client) {
    testing::BenchServer server;
    auto& harness = server.harness();
    auto client = harness.run(sftp::start_sftp_client(*server.session()));
    if (!client) {
        std::fprintf(stderr, "sftp start failed: %s\n", client.error().render().c_str());
        return 1;
    }
    testing::TempDir local, remote;
    testing::give_to_test_user(remote.path());
    std::vector<fs::path> files;
    const std::string content(static_cast<std::size_t>(kib) * 1024, 'x');
    for (int i = 0; i < count; ++i) {
        files.push_back(local / ("f" + std::to_string(i)));
        testing::write_file(files.back(), content);
    }

    std::vector<double> ratios;
    Frames frames;
    for (int run = 1; run <= runs; ++run) {
        const fs::path ours_dir = remote / ("ours" + std::to_string(run));
        const fs::path theirs_dir = remote / ("theirs" + std::to_string(run));
        fs::create_directory(ours_dir);
        fs::create_directory(theirs_dir);
        testing::give_to_test_user(ours_dir);
        testing::give_to_test_user(theirs_dir);
        bool failed = false;
        if (fresh_client && run > 1) client = harness.run(sftp::start_sftp_client(*server.session()));
        const double ours = drop_and_watch(*client, harness.runtime(), files, ours_dir, frames, failed);
        if (failed) return 1;
        const std::size_t uploaded = static_cast<std::size_t>(std::distance(fs::directory_iterator(ours_dir), {}));
        if (uploaded != files.size()) {
            std::fprintf(stderr, "%zu of %zu files arrived\n", uploaded, files.size());
            return 1;
        }

        const auto start = Clock::now();
        auto theirs = testing::run_program(sftp_command(server),
                                           "put " + (local / "*").string() + " " + theirs_dir.string() + "/\n", true);
        const double their_seconds = seconds_since(start);
        if (theirs.status != 0) {
            std::fprintf(stderr, "sftp put failed: %s\n", theirs.output.c_str());
            return 1;
        }
        ratios.push_back(their_seconds / ours);
        std::printf("run %d: %d files of %d KiB: ours %.2f s (%.0f files/s), sftp put %.2f s; ratio %.2f\n", run, count,
                    kib, ours, count / ours, their_seconds, their_seconds / ours);
        fs::remove_all(ours_dir);
        fs::remove_all(theirs_dir);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (sftp time / ours) %.2f (goal >= 0.8), worst %.2f\n", ratios[ratios.size() / 2],
                ratios.front());
    std::printf("frame CPU with strip and open popup: mean %.3f ms, p95 %.3f ms, worst %.3f ms over %zu frames "
                "(goal < 1 ms)\n",
                frames.mean(), frames.quantile(0.95), frames.quantile(1.0), frames.cpu_ms.size());
    std::printf("peak RSS %.1f MiB\n", peak_rss_mib());
    return 0;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    int files = 1000;
    int kib = 64;
    int runs = 3;
    bool fresh_client = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--fresh-client") {
            fresh_client = true;
            continue;
        }
        if (i + 1 == argc) break;
        if (flag == "--files") files = std::atoi(argv[i + 1]);
        if (flag == "--kib") kib = std::atoi(argv[i + 1]);
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
        ++i;
    }
    if (files < 1 || kib < 1 || runs < 1) {
        std::fprintf(stderr, "usage: transfers_bench [--files N] [--kib K] [--runs R] [--fresh-client]\n");
        return 2;
    }
    return skelvane::bench::run(files, kib, runs, fresh_client);
}
