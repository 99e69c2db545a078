#pragma once
// Transfer rows of the file browser and the progress each shares with its
// task, their order in the transfers list, and the local sizes and folders
// that transfers use.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"

namespace skelvane::sftp {

// Shared between a row (UI thread) and its task: the task adds to done and
// total and reads cancelled; the interface sets cancelled, never clears it.
struct TransferProgress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};
    // Called by the task with the new `done` each time it counts bytes, on the
    // task's own thread, before it goes on; set before the task starts. Lets
    // a caller act at an exact point of a transfer (the tests stop a server
    // or cancel there, so the transfer cannot finish first).
    std::function<void(std::uint64_t done)> on_counted;

    void count(std::uint64_t bytes) {
        const std::uint64_t now = done += bytes;
        if (on_counted) on_counted(now);
    }
};

// Fails with "Отменено" once the row was cancelled.
Status check_cancelled(const TransferProgress& progress);

struct TransferDoneState {
    std::string message;
};
struct TransferFailedState {
    std::string message;
};
struct TransferRunningState {};
using TransferState = std::variant<TransferDoneState, TransferFailedState, TransferRunningState>;

struct Transfer {
    TransferState state = TransferRunningState{};
    std::string label;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<TransferProgress> progress;
    std::uint64_t id = 0;
    bool is_upload = false;
};

// Running rows first, then failed ones, then finished and cancelled ones
// (failed with the cancel flag set); the newest (highest id) first within each.
bool transfer_row_order(const Transfer& a, const Transfer& b);
// The group of a row in that order: 0 running, 1 failed, 2 finished or cancelled.
int transfer_row_rank(const Transfer& row);
// Sorts indices into `transfers` stably by transfer_row_order.
void stable_sort_transfer_rows(std::vector<std::size_t>& rows, const std::vector<Transfer>& transfers);

// Bytes an upload of the path sends: a file its size, a folder the sum of
// its entries, a link 0 (never followed). An unreadable path gets the path
// as context; a folder that cannot be listed gives the system's error alone.
Result<std::uint64_t> local_tree_size(const std::filesystem::path& path);

// "{label}-{n}" inside the private work folder (made on first use), n from
// a counter of the whole process starting at 1; the staging folder itself is
// not created here.
Result<std::filesystem::path> staging_dir(std::string_view label);

}  // namespace skelvane::sftp
