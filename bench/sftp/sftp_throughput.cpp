// SFTP transfers on loopback, our client against OpenSSH's sftp and scp on
// the same private sshd in the same run:
//   one large file each way, and a folder of many small files (1 to 16 KiB)
//   each way (sftp -r, scp -r).
// Prints each run (MB/s, files/s), the median ratios (theirs / ours in
// time: above 1 means we are faster), our CPU seconds per GiB of the large
// file, our peak RSS and how long a cancel takes to end a running transfer.
//
//   sftp_bench [--bytes N] [--files F] [--runs R]     default: 1 GiB, 10000 files, 3 runs
#include <sys/resource.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <fstream>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fixtures/bench_server.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "sftp/client.hpp"
#include "sftp/download.hpp"
#include "sftp/open_client.hpp"
#include "sftp/upload.hpp"

namespace skelvane::bench {
namespace {

namespace fs = std::filesystem;
using testing::BenchServer;
using testing::median;
using testing::run_program;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// User and system CPU seconds of this process so far.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A file of `bytes` bytes, written a MiB at a time so that making it costs
// no memory.
void write_large_file(const fs::path& path, std::uint64_t bytes, char fill) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 20, fill);
    for (std::uint64_t left = bytes; left > 0;) {
        const auto n = std::min<std::uint64_t>(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// The ssh command line of the server turned into sftp's or scp's: "-P" for
// the port and the user in the remote name.
std::vector<std::string> client_command(const BenchServer& server, const std::string& program) {
    auto command = server.ssh_command({});
    command[0] = program;
    for (auto it = command.begin(); it != command.end(); ++it) {
        if (*it == "-p") *it = "-P";
        if (*it == "-l") {
            command.erase(it, it + 2);
            break;
        }
    }
    return command;
}

std::string remote_name(const BenchServer& server, const fs::path& path) {
    return std::string(testing::kTestUser) + "@" + server.host() + ":" + path.string();
}

void make_small_files(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        const std::size_t size = 1024 + random() % (15 * 1024 + 1);
        testing::write_file(folder / ("f" + std::to_string(i)), std::string(size, static_cast<char>('a' + i % 26)));
    }
}

struct Case {
    std::string name;
    bool up;
    fs::path local;   // what is uploaded, or where a download goes
    fs::path remote;  // where an upload goes, or what is downloaded
    std::uint64_t bytes;
    int files;
};

int run(std::uint64_t bytes, int files, int runs) {
    BenchServer server;
    auto& harness = server.harness();
    auto client = harness.run(sftp::start_sftp_client(*server.session()));
    if (!client) {
        std::fprintf(stderr, "sftp start failed: %s\n", client.error().render().c_str());
        return 1;
    }
    std::printf("client: %u-byte reads, %u-byte writes, %zu in flight\n", (*client)->limits().read_length,
                (*client)->limits().write_length, std::size_t{64});
    testing::TempDir local, remote;
    testing::give_to_test_user(remote.path());
    write_large_file(local / "big", bytes, 'x');
    write_large_file(remote / "big", bytes, 'y');
    testing::give_to_test_user(remote / "big");
    make_small_files(local / "small", files);
    make_small_files(remote / "small", files);
    for (const auto& e : fs::recursive_directory_iterator(remote / "small")) testing::give_to_test_user(e.path());
    testing::give_to_test_user(remote / "small");
    const std::uint64_t small_bytes = [&] {
        std::uint64_t sum = 0;
        for (const auto& e : fs::directory_iterator(local / "small")) sum += fs::file_size(e.path());
        return sum;
    }();

    const std::vector<Case> cases{
        {"file up", true, local / "big", remote / "in", bytes, 1},
        {"file down", false, local / "out", remote / "big", bytes, 1},
        {"tree up", true, local / "small", remote / "tree_in", small_bytes, files},
        {"tree down", false, local / "tree_out", remote / "small", small_bytes, files},
    };
    std::map<std::string, std::vector<double>> ratios;
    double large_cpu = 0, large_bytes = 0;
    for (int run = 1; run <= runs; ++run) {
        for (const auto& c : cases) {
            const bool tree = c.files > 1;
            auto progress = std::make_shared<sftp::TransferProgress>();
            const double cpu_before = cpu_seconds();
            auto start = Clock::now();
            Status ours;
            if (c.up) {
                ours = harness.run(sftp::upload_entry(*client, c.local, c.remote.string(), progress));
            } else {
                ours = harness.run(sftp::download_paths(*client, c.remote.string(), c.local, progress));
            }
            const double our_seconds = seconds_since(start);
            if (!tree) {
                large_cpu += cpu_seconds() - cpu_before;
                large_bytes += static_cast<double>(c.bytes);
            }
            if (!ours) {
                std::fprintf(stderr, "%s failed: %s\n", c.name.c_str(), ours.error().render().c_str());
                return 1;
            }
            std::error_code ignored;
            fs::remove_all(c.up ? c.remote : c.local, ignored);

            std::printf("run %d %-9s ours %8.1f MB/s %8.0f files/s", run, c.name.c_str(), c.bytes / 1e6 / our_seconds,
                        c.files / our_seconds);
            for (std::string program : {"sftp", "scp"}) {
                auto command = client_command(server, program);
                std::string input;
                if (program == "sftp") {
                    command.insert(command.end(), {"-q", "-b", "-", std::string(testing::kTestUser) + "@" + server.host()});
                    input = std::string(c.up ? "put " : "get ") + (tree ? "-r " : "") +
                            (c.up ? c.local.string() + " " + c.remote.string() : c.remote.string() + " " + c.local.string()) +
                            "\n";
                } else {
                    command.push_back("-q");
                    if (tree) command.push_back("-r");
                    command.push_back(c.up ? c.local.string() : remote_name(server, c.remote));
                    command.push_back(c.up ? remote_name(server, c.remote) : c.local.string());
                }
                start = Clock::now();
                auto theirs = run_program(command, input, true);
                const double their_seconds = seconds_since(start);
                fs::remove_all(c.up ? c.remote : c.local, ignored);
                if (theirs.status != 0) {
                    std::fprintf(stderr, "\n%s %s failed: %s\n", program.c_str(), c.name.c_str(), theirs.output.c_str());
                    return 1;
                }
                ratios[c.name + " vs " + program].push_back(their_seconds / our_seconds);
                std::printf("   %s %8.1f MB/s", program.c_str(), c.bytes / 1e6 / their_seconds);
            }
            std::printf("\n");
        }
    }
    for (const auto& [name, values] : ratios) std::printf("median ratio %-22s %.2f\n", name.c_str(), median(values));
    std::printf("our CPU: %.2f s per GiB of the large file; peak RSS %.1f MiB\n",
                large_cpu / (large_bytes / (1024.0 * 1024 * 1024)), peak_rss_mib());

    // Cancel latency: from setting the flag to the upload's end.
    auto progress = std::make_shared<sftp::TransferProgress>();
    auto running = asio::co_spawn(harness.runtime().executor(),
                                  sftp::upload_entry(*client, local / "big", (remote / "cancelled").string(), progress),
                                  asio::use_future);
    while (progress->done == 0 && running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    const auto cancelled_at = Clock::now();
    progress->cancelled = true;
    running.get();
    std::printf("cancel latency: %.1f ms\n", seconds_since(cancelled_at) * 1000);
    return 0;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    std::uint64_t bytes = 1ull << 30;
    int files = 10000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--bytes") bytes = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--files") files = std::atoi(argv[i + 1]);
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
    }
    if (bytes == 0 || files < 2 || runs < 1) {
        std::fprintf(stderr, "usage: sftp_bench [--bytes N] [--files F] [--runs R]\n");
        return 2;
    }
    return skelvane::bench::run(bytes, files, runs);
}
