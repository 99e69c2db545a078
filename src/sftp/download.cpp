/*
 * The total is measured first by one walk of the remote tree, then a second walk makes the local
 * folders and queues one copy per file. Both walks go depth first and stop at the first error.
 * Each copy has its ".part" file made while the remote open is under way, gathers the received
 * pieces in memory and writes them in larger blocks, and renames the file as its last step. Local
 * disk work goes through run_blocking, and cancelling is noticed through check functions asked
 * along the way.
 */
#include "sftp/download.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/transfer_files.hpp"
#include "runtime/blocking.hpp"
#include "sftp/client.hpp"
#include "sftp/listing.hpp"
#include "sftp/ordered_copies.hpp"
#include "sftp/paths.hpp"
#include "sftp/pipeline.hpp"

namespace skelvane::sftp {
namespace {

namespace fs = std::filesystem;

std::unexpected<Error> too_deep(const std::string& remote) {
    return fail(i18n::tr("слишком глубокая вложенность папок: {path}", {{"path", quoted_name(remote)}}));
}

// STAT for the path given, LSTAT below it.
asio::awaitable<Result<Attributes>> attributes_of(SftpClient& client, std::string remote, bool top) {
    Result<Attributes> attrs = fail("");
    if (top)
        attrs = co_await client.stat(remote);
    else
        attrs = co_await client.lstat(remote);
    if (!attrs) co_return std::unexpected(std::move(attrs.error()).context(quoted_name(remote)));
    co_return attrs;
}

// `check` is asked for each listing reply, so a cancel stops the walk even
// inside a folder whose names never end.
asio::awaitable<Result<std::uint64_t>> tree_size(std::shared_ptr<SftpClient> client, std::string remote, bool top,
                                                 int depth, const CheckFn& check) {
    auto attrs = co_await attributes_of(*client, remote, top);
    if (!attrs) co_return std::unexpected(std::move(attrs.error()));
    // At the top STAT has already followed a link, so the symlink case arises only below it and
    // counts 0. A file without a size also counts 0.
    if (!mode_is_dir(attrs->permissions)) co_return mode_is_symlink(attrs->permissions) ? 0 : attrs->size.value_or(0);
    // The top has depth 0, so folders at depths 0 to 127 are listed and one at depth 128 fails.
    // Files have returned above, so a file at depth 128 is still counted.
    if (depth >= kMaxTreeDepth) co_return too_deep(remote);
    auto entries = co_await list_dir(client, remote, check);
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    std::uint64_t sum = 0;
    for (auto& entry : *entries) {
        // This test must come before is_dir, which is also true for a link to a folder; otherwise
        // the walk would follow the link and could go round in circles.
        if (entry.is_symlink) continue;
        if (!entry.is_dir) {
            sum += entry.size;
            continue;
        }
        auto below = co_await tree_size(client, std::move(entry.path), false, depth + 1, check);
        if (!below) co_return below;
        sum += *below;
    }
    co_return sum;
}

struct Download {
    std::shared_ptr<SftpClient> client;
    std::shared_ptr<TransferProgress> progress;
    OrderedCopies copies;
    // Identities of the local folders from the top down to the one being filled, used as a stack
    // by folder().
    std::vector<platform::FileIdentity> ancestors;

    // The walk: folders are made and listed here, files handed to `copies`.
    // `known`: the entry's own attributes from its folder's listing, which
    // spare an LSTAT.
    asio::awaitable<Status> entry(std::string remote, fs::path local, bool top, int depth,
                                  std::optional<Attributes> known = {});
    asio::awaitable<Status> folder(std::string remote, fs::path local, int depth);
};

// Bytes of one file kept until they fill a chunk, so that a small file is
// written, flushed and renamed in one trip to the blocking pool.
constexpr std::size_t kLocalChunk = 256 * 1024;

// One remote file into its ".part" file, then under its final name.
asio::awaitable<Status> download_file(std::shared_ptr<SftpClient> client, std::string remote, fs::path local,
                                      std::optional<std::uint64_t> size, std::shared_ptr<TransferProgress> progress,
                                      CheckFn stop);

asio::awaitable<Status> Download::entry(std::string remote, fs::path local, bool top, int depth,
                                        std::optional<Attributes> known) {
    // Asked for each entry, so a cancel also ends a walk through entries that need no request of
    // their own.
    if (auto ok = check_cancelled(*progress); !ok) co_return ok;
    Result<Attributes> attrs = Attributes{};
    if (known)
        attrs = *known;
    else
        attrs = co_await attributes_of(*client, remote, top);
    if (!attrs) co_return std::unexpected(std::move(attrs.error()));
    if (mode_is_dir(attrs->permissions)) co_return co_await folder(std::move(remote), std::move(local), depth);
    // Below the top only regular files: no link, pipe or device (whose reads
    // may never end).
    if (!top && attrs->permissions && (*attrs->permissions & MODE_TYPE_MASK) != MODE_TYPE_REGULAR) co_return Status{};
    auto size = attrs->size;
    // The closure holds its own copies because remote and local end with this coroutine. It is no
    // coroutine itself: calling it copies the values into the frame of download_file, which
    // therefore doesn't depend on the closure staying alive.
    OrderedCopies::Copy copy = [client = client, remote = std::move(remote), local = std::move(local), size,
                                progress = progress](CheckFn stop) {
        return download_file(client, remote, local, size, progress, std::move(stop));
    };
    co_return co_await copies.start(std::move(copy));
}

asio::awaitable<Status> Download::folder(std::string remote, fs::path local, int depth) {
    if (depth >= kMaxTreeDepth) co_return too_deep(remote);
    std::function<Result<platform::FileIdentity>()> make = [&]() -> Result<platform::FileIdentity> {
        std::error_code ec;
        // A folder that already exists is no error here, so a download merges into it.
        fs::create_directories(local, ec);
        if (ec) return std::unexpected(Error(ec.message()).context(quoted_name(local.string())));
        return platform::file_identity(local);
    };
    auto identity = co_await runtime::run_blocking(std::move(make));
    if (!identity) co_return std::unexpected(std::move(identity.error()));
    // Only the current path is compared, not every folder seen. If local a/b is a link to a,
    // entering b yields the identity of a and fails, while two sibling folders leading to one
    // place are accepted.
    if (std::ranges::find(ancestors, *identity) != ancestors.end())
        co_return fail(i18n::tr("{path}: папка уже встречается выше по пути", {{"path", quoted_name(local.string())}}));
    // Named: a capturing lambda must not be a temporary inside co_await
    // (g++ 12 miscompiles those).
    CheckFn check = [progress = progress] { return check_cancelled(*progress); };
    auto entries = co_await list_dir(client, remote, std::move(check));
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    // The early return in the loop skips the matching pop; that does no harm, because a failure
    // ends the whole walk and the stack is not used again.
    ancestors.push_back(*identity);
    LocalNames names;
    for (auto& e : *entries) {
        // Skipped before names.take, so a link doesn't use up a local name that a real file could
        // have.
        if (e.is_symlink) continue;
        auto child = local / names.take(e.name);
        std::optional<Attributes> known;
        // Without a mode the type is unknown, so known stays empty and entry() asks the server by
        // LSTAT.
        if (e.permissions) known = Attributes{e.size, {}, {}, e.permissions, {}, e.mtime};
        auto done = co_await entry(std::move(e.path), std::move(child), false, depth + 1, known);
        if (!done) co_return done;
    }
    ancestors.pop_back();
    co_return Status{};
}

asio::awaitable<Status> download_file(std::shared_ptr<SftpClient> client, std::string remote, fs::path local,
                                      std::optional<std::uint64_t> size, std::shared_ptr<TransferProgress> progress,
                                      CheckFn stop) {
    // These record whose failure ended the transfer, so that a cancel or a local write error is
    // not reported as a failed remote read.
    bool cancelled = false, local_failed = false;
    CheckFn check = copy_check(*progress, std::move(stop), cancelled);
    if (auto ok = check(); !ok) co_return ok;
    // The open goes out while the ".part" file is made.
    auto opening = client->open_request(remote, open_flags::READ);

    // ".part" beside the target; never somebody else's file of that name.
    const std::string name = local.filename().string();
    fs::path partial;
    std::optional<platform::LocalFile> sink;
    std::function<Status()> create = [&]() -> Status {
        Result<platform::LocalFile> made = fail("");
        // Tries numbers 0 to 99. When all are taken, the error of the last attempt is returned.
        for (int n = 0; n < 100; ++n) {
            partial = local.parent_path() / partial_name(name, n);
            made = platform::LocalFile::create_new(partial);
            // Only a name already taken tries the next one.
            std::error_code ec;
            // symlink_status doesn't follow links, so a dangling link also counts as a taken name.
            // Any other failure, such as a missing folder, ends the loop at once, since another
            // number wouldn't help.
            if (made || !fs::exists(fs::symlink_status(partial, ec))) break;
        }
        if (!made) return std::unexpected(std::move(made.error()).context(quoted_name(partial.string())));
        sink.emplace(std::move(*made));
        return {};
    };
    auto created = co_await runtime::run_blocking(std::move(create));
    // Guards the deletion: after a failed create, partial may hold the name of a file that belongs
    // to somebody else.
    const bool made_partial = static_cast<bool>(created);
    const auto discard = [&]() -> asio::awaitable<void> {
        if (!made_partial) co_return;
        std::function<void()> remove = [&] {
            // The file is let go before it is removed, as some systems refuse to delete an open
            // file.
            sink.reset();
            std::error_code ignored;
            fs::remove(partial, ignored);
        };
        co_await runtime::run_blocking(std::move(remove));
    };
    // A failed open is reported before a failed ".part" file, as if made in turn.
    auto opened = co_await client->open_reply(std::move(opening));
    if (!opened) {
        co_await discard();
        co_return std::unexpected(std::move(opened.error()).context(i18n::tr("открытие {remote}", {{"remote", quoted_name(remote)}})));
    }
    // Nothing local needs deleting here, and the remote handle inside opened is closed by its
    // destructor.
    if (!created) co_return created;
    RemoteFile source = std::move(*opened);

    std::string held;
    // Writes what is held; with `finish`, then flushes the file to the disk
    // and gives it its final name.
    const auto write_held = [&](bool finish) -> asio::awaitable<Status> {
        // The lambda refers to locals of this coroutine, which is sound because the coroutine
        // stays suspended until the work is done.
        std::function<Status()> work = [&]() -> Status {
            if (!held.empty()) {
                if (auto written = sink->write_all(held); !written) {
                    // Set only for writes, since those can fail inside read_pipelined. A failed
                    // flush or rename comes after the point where the read context is added.
                    local_failed = true;
                    return written;
                }
            }
            if (!finish) return {};
            // Flushing comes before the rename, so the final name isn't given to content that has
            // not been flushed. The rename replaces an older file of that name.
            if (auto synced = sink->sync(); !synced) return synced;
            sink.reset();
            std::error_code ec;
            fs::rename(partial, local, ec);
            if (ec) return std::unexpected(Error(ec.message()).context(quoted_name(local.string())));
            return {};
        };
        auto done = co_await runtime::run_blocking(std::move(work));
        // Bytes count as progress only once the blocking work has succeeded, and the size must be
        // read before held is cleared.
        if (done && !held.empty()) progress->count(held.size());
        held.clear();
        co_return done;
    };
    // Pieces are simply appended, so they must arrive in file order.
    std::function<asio::awaitable<Status>(std::string)> keep = [&](std::string piece) -> asio::awaitable<Status> {
        if (held.empty())
            held = std::move(piece);
        else
            held += piece;
        // With pieces of 32768 bytes the eighth makes 262144, which equals kLocalChunk, and the
        // block is written. A shorter rest stays in held for the final write_held(true).
        if (held.size() < kLocalChunk) co_return Status{};
        co_return co_await write_held(false);
    };
    auto received = co_await read_pipelined(source, size, std::move(check), std::move(keep));
    if (!received && !cancelled && !local_failed)
        received = std::unexpected(std::move(received.error()).context(i18n::tr("чтение {remote}", {{"remote", quoted_name(remote)}})));
    // Runs for an empty file too: with nothing held it skips the write but still flushes and
    // renames, which leaves an empty file under the final name.
    if (received) received = co_await write_held(true);
    // Also covers a failed flush or rename; sink may be empty by then, and resetting it again is
    // harmless.
    if (!received) co_await discard();
    co_return received;
}

}  // namespace

asio::awaitable<Result<std::uint64_t>> remote_tree_size(std::shared_ptr<SftpClient> client, std::string remote,
                                                        CheckFn check) {
    // tree_size takes check by reference; the parameter lives in this frame until the whole walk
    // has ended.
    co_return co_await tree_size(std::move(client), std::move(remote), true, 0, check);
}

asio::awaitable<Status> download_paths(std::shared_ptr<SftpClient> client, std::string remote, fs::path local,
                                       std::shared_ptr<TransferProgress> progress) {
    CheckFn check = [progress] { return check_cancelled(*progress); };
    auto size = co_await remote_tree_size(client, remote, std::move(check));
    if (!size) co_return std::unexpected(std::move(size.error()));
    // Added rather than assigned, so downloads sharing one progress object sum their totals.
    progress->total += *size;
    Download download{client, std::move(progress), OrderedCopies(client), {}};
    auto walked = co_await download.entry(std::move(remote), std::move(local), true, 0);
    // A failed walk doesn't return directly, because copies may already have been started. Its
    // error is handed to copies, and finish() is awaited either way and gives the result.
    if (!walked) download.copies.fail(std::move(walked.error()));
    co_return co_await download.copies.finish();
}

std::vector<fs::path> local_targets(const fs::path& folder, std::span<const std::string> remotes) {
    // One LocalNames serves the whole list, so equal last components from different folders, such
    // as /a/x.txt and /b/x.txt, are told apart. Targets keep the order of remotes.
    LocalNames names;
    std::vector<fs::path> targets;
    for (const auto& remote : remotes) targets.push_back(folder / names.take(remote_file_name(remote)));
    return targets;
}

asio::awaitable<Result<fs::path>> download_into_folder(std::shared_ptr<SftpClient> client, std::string remote,
                                                       fs::path folder, std::shared_ptr<TransferProgress> progress) {
    // One remote gives exactly one target, so front() is valid. The path is passed on as a copy
    // because it is returned afterwards.
    auto target = local_targets(folder, std::span(&remote, 1)).front();
    auto done = co_await download_paths(std::move(client), std::move(remote), target, std::move(progress));
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return target;
}

}  // namespace skelvane::sftp
