/*
 * Orders transfer rows, checks for cancellation, measures local trees and names staging folders.
 * Sorting compares a rank from the row's state and then the id, and it moves indices only, leaving
 * the transfers in place.
 */
#include "sftp/transfer.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/work_folder.hpp"

namespace skelvane::sftp {
int transfer_row_rank(const Transfer& t) {
    if (std::holds_alternative<TransferRunningState>(t.state)) return 0;
    // A cancelled transfer also ends as failed, so the flag decides: set, the row falls to rank 2;
    // a row without progress counts as a plain failure.
    if (std::holds_alternative<TransferFailedState>(t.state) && !(t.progress && t.progress->cancelled)) return 1;
    return 2;
}

Status check_cancelled(const TransferProgress& progress) {
    if (progress.cancelled.load()) return fail(i18n::tr("Отменено"));
    return {};
}

bool transfer_row_order(const Transfer& a, const Transfer& b) {
    const int pa = transfer_row_rank(a), pb = transfer_row_rank(b);
    if (pa != pb) return pa < pb;
    return a.id > b.id;
}

void stable_sort_transfer_rows(std::vector<std::size_t>& rows, const std::vector<Transfer>& transfers) {
    std::ranges::stable_sort(rows, [&](std::size_t a, std::size_t b) {
        return transfer_row_order(transfers[a], transfers[b]);
    });
}

// Calls itself for each entry of a folder; the first error ends the sum, so no partial size is
// returned.
Result<std::uint64_t> local_tree_size(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    if (ec) return std::unexpected(Error(ec.message()).context(quoted_name(path.string())));
    if (std::filesystem::is_symlink(status)) return 0;
    if (std::filesystem::is_regular_file(status)) {
        auto size = std::filesystem::file_size(path, ec);
        if (ec) return std::unexpected(Error(ec.message()).context(quoted_name(path.string())));
        return size;
    }
    if (!std::filesystem::is_directory(status)) return 0;
    std::uint64_t sum = 0;
    std::filesystem::directory_iterator entries(path, ec), end;
    for (; !ec && entries != end; entries.increment(ec)) {
        auto size = local_tree_size(entries->path());
        if (!size) return size;
        sum += *size;
    }
    // A failure to open the folder and one while stepping through it both end the loop and arrive
    // here.
    if (ec) return fail(ec.message());
    return sum;
}

Result<std::filesystem::path> staging_dir(std::string_view label) {
    static std::atomic<std::uint64_t> counter{0};
    auto work = platform::local_work_dir();
    if (!work) return work;
    // The increment is atomic, so simultaneous calls get different numbers; a first call with
    // "drag" gives "drag-1".
    return *work / (std::string(label) + "-" + std::to_string(++counter));
}

}  // namespace skelvane::sftp
