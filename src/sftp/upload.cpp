/*
 * Uploads a local file or folder tree to a remote path. upload_into checks the name and adds the
 * tree's size to the progress, then upload_entry finds the kind and starts the walk. The walk
 * makes each remote folder before listing the local one and hands files to OrderedCopies, which
 * runs upload_file for them. Local file access goes through run_blocking, so the coroutine waits
 * without holding up its own thread. A walk failure is passed to OrderedCopies, whose finish gives
 * the result of the whole upload.
 */
#include "sftp/upload.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/transfer_files.hpp"
#include "runtime/blocking.hpp"
#include "sftp/client.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/ordered_copies.hpp"
#include "sftp/paths.hpp"
#include "sftp/pipeline.hpp"
#include "sftp/replace.hpp"

namespace skelvane::sftp {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 256 * 1024;

// `russian` is the untranslated text, used as the key for i18n::tr, and must contain {remote}.
Error with_remote(Error error, std::string_view russian, const std::string& remote) {
    return std::move(error).context(i18n::tr(russian, {{"remote", quoted_name(remote)}}));
}

enum class LocalKind { Skipped, File, Folder };

// Expects a status that does not follow links, so a link is neither file nor folder and is
// skipped, as are devices and sockets.
LocalKind kind_of(const fs::file_status& status) {
    if (fs::is_regular_file(status)) return LocalKind::File;
    if (fs::is_directory(status)) return LocalKind::Folder;
    return LocalKind::Skipped;
}

// A folder's entries in upload order, each with its own kind (links not
// followed), all from one listing.
struct LocalChild {
    fs::path path;
    LocalKind kind;
};
Result<std::vector<LocalChild>> list_local(const fs::path& folder) {
    std::error_code ec;
    std::vector<LocalChild> children;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        auto status = it->symlink_status(ec);
        // One entry whose kind cannot be read fails the whole listing, rather than being left out
        // of the upload unnoticed.
        if (ec) break;
        children.push_back({it->path(), kind_of(status)});
    }
    if (ec) return fail(ec.message());
    // The system lists entries in no set order; sorting makes the walk start the copies in the
    // same order each time.
    std::ranges::sort(children, compare_local_names, &LocalChild::path);
    return children;
}

// One local file to one remote path, replacing it whole.
asio::awaitable<Status> upload_file(std::shared_ptr<SftpClient> client, fs::path local, std::string remote,
                                    std::shared_ptr<TransferProgress> progress, CheckFn stop) {
    // These decide the error text after a failed write: a cancel or a local read error is passed
    // on as it is, anything else is described as a failure to write the remote file.
    bool cancelled = false, local_failed = false;
    CheckFn check = copy_check(*progress, std::move(stop), cancelled);
    if (auto ok = check(); !ok) co_return ok;
    // Opened together with its first chunk, and for a small file the end
    // found too: one trip to the blocking pool for the whole local side.
    std::optional<platform::LocalFile> source;
    std::string first;
    bool at_end = false;
    // Returns up to kChunk bytes, cut to what was read; an empty string means the end of the file.
    const auto read_chunk = [&]() -> Result<std::string> {
        std::string chunk(kChunk, '\0');
        auto n = source->read(chunk);
        if (!n) return std::unexpected(std::move(n.error()));
        chunk.resize(*n);
        return chunk;
    };
    std::function<Status()> open = [&]() -> Status {
        auto opened = platform::LocalFile::open_for_reading(local);
        if (!opened) return std::unexpected(std::move(opened.error()).context(quoted_name(local.string())));
        source.emplace(std::move(*opened));
        auto chunk = read_chunk();
        if (!chunk) {
            local_failed = true;
            return std::unexpected(std::move(chunk.error()));
        }
        first = std::move(*chunk);
        // A short first chunk suggests the end, and reading one more byte confirms it. A file of
        // 1000 bytes gives a chunk of 1000 and then 0, so at_end saves a later trip to the pool.
        // If this extra read fails, at_end stays false and the usual reading goes on.
        if (first.size() < kChunk) {
            char probe[1];
            auto more = source->read(probe);
            // The file grew meanwhile: read on as usual.
            if (more && *more == 0) at_end = true;
            // The probe has moved the read position past this byte, so it must join the chunk or
            // it would be missing from the upload.
            if (more && *more > 0) first.push_back(probe[0]);
        }
        return {};
    };
    // The local file is opened before the remote one, so an unreadable source leaves the target
    // untouched.
    if (auto opened = co_await runtime::run_blocking(std::move(open)); !opened) co_return opened;
    // Checked again because a cancel may have come while the pool was working.
    if (auto ok = check(); !ok) co_return ok;
    auto target = co_await open_replacement(client, remote);
    if (!target) co_return std::unexpected(with_remote(std::move(target.error()), "открытие {remote}", remote));

    bool first_taken = false;
    // Hands out the chunk already read, then reads on until an empty string. It refers to this
    // coroutine's locals, which stay alive while write_pipelined is awaited.
    std::function<asio::awaitable<Result<std::string>>()> next = [&]() -> asio::awaitable<Result<std::string>> {
        if (!first_taken) {
            first_taken = true;
            co_return std::move(first);
        }
        if (at_end) co_return std::string();
        std::function<Result<std::string>()> read = read_chunk;
        auto chunk = co_await runtime::run_blocking(std::move(read));
        local_failed = !chunk;
        co_return chunk;
    };
    // Progress grows by what write_pipelined reports here, not by what was read from the local
    // file.
    std::function<void(std::uint64_t)> confirmed = [&](std::uint64_t n) { progress->count(n); };
    auto written = co_await write_pipelined(target->file, std::move(check), std::move(next), std::move(confirmed));
    if (!written) {
        co_await abandon_replacement(*target);
        // `written` is returned without the remote name, since the remote write is not what
        // failed.
        if (cancelled || local_failed) co_return written;
        co_return std::unexpected(with_remote(std::move(written.error()), "запись {remote}", remote));
    }
    auto finished = co_await finish_replacement(*target);
    // No abandon is needed here: finish_replacement has already done it when it fails.
    if (!finished) co_return std::unexpected(with_remote(std::move(finished.error()), "закрытие {remote}", remote));
    co_return Status{};
}

// Lives in upload_entry's frame until the copies have finished; its coroutines use it through
// `this`.
struct Upload {
    std::shared_ptr<SftpClient> client;
    std::shared_ptr<TransferProgress> progress;
    OrderedCopies copies;

    // The walk: folders are made and listed here, files handed to `copies`.
    asio::awaitable<Status> entry(fs::path local, std::string remote, LocalKind kind);
    asio::awaitable<Status> folder(std::string remote);
};

asio::awaitable<Status> Upload::entry(fs::path local, std::string remote, LocalKind kind) {
    if (auto ok = check_cancelled(*progress); !ok) co_return ok;
    if (kind == LocalKind::File) {
        // Captures copies of everything, so the job depends neither on this call's locals nor on
        // the Upload. The lambda is no coroutine itself: upload_file takes its arguments by value
        // into its own frame.
        OrderedCopies::Copy copy = [client = client, local = std::move(local), remote = std::move(remote),
                                    progress = progress](CheckFn stop) {
            return upload_file(client, local, remote, progress, std::move(stop));
        };
        co_return co_await copies.start(std::move(copy));
    }
    if (kind == LocalKind::Skipped) co_return Status{};
    // The remote folder has to exist before anything inside it can be created; an empty local
    // folder is thus made too.
    if (auto made = co_await folder(remote); !made) co_return made;
    std::function<Result<std::vector<LocalChild>>()> list = [&] { return list_local(local); };
    auto children = co_await runtime::run_blocking(std::move(list));
    if (!children) co_return std::unexpected(std::move(children.error()));
    for (auto& child : *children) {
        auto done = co_await entry(child.path, join_remote_path(remote, child.path.filename().string()), child.kind);
        // The first failure ends the walk at every level, so no further copies are started.
        if (!done) co_return done;
    }
    co_return Status{};
}

// Makes the folder, or accepts one already there, so uploading over an existing tree merges into
// it.
asio::awaitable<Status> Upload::folder(std::string remote) {
    auto made = co_await client->mkdir(remote);
    if (made) co_return made;
    // STAT follows links, so a link to a folder is accepted as well.
    auto there = co_await client->stat(remote);
    if (there && mode_is_dir(there->permissions)) co_return Status{};
    // Reports why MKDIR failed; the STAT only answers whether that matters.
    co_return fail(i18n::tr("создание {remote}: {e}", {{"remote", quoted_name(remote)}, {"e", made.error().render()}}));
}

}  // namespace

// Compares the names' raw code units, independent of locale: on Linux "B" comes before "a".
bool compare_local_names(const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
}

asio::awaitable<Status> upload_entry(std::shared_ptr<SftpClient> client, fs::path local, std::string remote,
                                     std::shared_ptr<TransferProgress> progress) {
    std::function<Result<LocalKind>()> look = [&]() -> Result<LocalKind> {
        std::error_code ec;
        auto status = fs::symlink_status(local, ec);
        if (ec) return fail(ec.message());
        return kind_of(status);
    };
    if (auto ok = check_cancelled(*progress); !ok) co_return ok;
    // `look` refers to `local`, which is moved away only after this await has ended.
    auto kind = co_await runtime::run_blocking(std::move(look));
    if (!kind) co_return std::unexpected(std::move(kind.error()));
    Upload upload{client, std::move(progress), OrderedCopies(client)};
    auto walked = co_await upload.entry(std::move(local), std::move(remote), *kind);
    if (!walked) upload.copies.fail(std::move(walked.error()));
    // Awaited even after a failed walk, because copies already started still use the client and
    // the progress.
    co_return co_await upload.copies.finish();
}

asio::awaitable<Status> upload_into(std::shared_ptr<SftpClient> client, fs::path local, std::string remote_dir,
                                    std::shared_ptr<TransferProgress> progress) {
    const auto name = local.filename();
    // The last part of the path names the remote entry. "dir/" has an empty one, and "." or ".."
    // would point at the remote folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        co_return fail(i18n::tr("некорректный путь {path}", {{"path", quoted_name(local.string())}}));
    std::function<Result<std::uint64_t>()> measure = [&] { return local_tree_size(local); };
    auto size = co_await runtime::run_blocking(std::move(measure));
    if (!size) co_return std::unexpected(std::move(size.error()));
    // Adds to the total instead of setting it, so several uploads can share one progress.
    // upload_entry does not touch the total, so whoever calls it directly must add the size.
    progress->total += *size;
    co_return co_await upload_entry(std::move(client), local, join_remote_path(remote_dir, name.string()),
                                    std::move(progress));
}

}  // namespace skelvane::sftp
