/*
 * Reads, writes, stats and renames single remote files by combining client requests with the
 * pipelined copy and the replacement steps. A read takes the stamp first and uses its size both as
 * the early limit check and as the size given to read_pipelined. A write goes through
 * open_replacement, write_pipelined and then either finish_replacement or abandon_replacement, and
 * stats the path again at the end. The callbacks given to the pipelines refer to locals of the
 * waiting coroutine, so they must not outlive that await.
 */
#include "sftp/remote_files.hpp"

#include <functional>

#include "core/text.hpp"
#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "sftp/client.hpp"
#include "sftp/pipeline.hpp"
#include "sftp/replace.hpp"

namespace skelvane::sftp {
namespace {

// `size` is the stat's size or, during a read, the bytes held plus the piece that did not fit.
std::unexpected<Error> too_large(std::uint64_t size, std::uint64_t limit) {
    return fail(i18n::tr("Файл слишком большой ({size}), лимит {limit}",
                         {{"size", format::format_size(size)}, {"limit", format::format_size(limit)}}));
}

// The pipelines ask a check whether to go on; these operations have no cancel, so it always
// agrees.
Status no_check() { return {}; }

}  // namespace

asio::awaitable<Result<FileStamp>> stat_remote(std::shared_ptr<SftpClient> client, std::string path) {
    auto attrs = co_await client->stat(std::move(path));
    if (!attrs) co_return std::unexpected(std::move(attrs.error()));
    // A size the server leaves out becomes 0, which passes the early limit check in
    // read_remote_file; the count kept while reading then enforces the limit.
    co_return FileStamp{attrs->mtime, attrs->size.value_or(0)};
}

asio::awaitable<Result<RemoteFileContent>> read_remote_file(std::shared_ptr<SftpClient> client, std::string path,
                                                            std::uint64_t limit) {
    auto stamp = co_await stat_remote(client, path);
    if (!stamp) co_return std::unexpected(std::move(stamp.error()).context(quoted_name(path)));
    if (stamp->size > limit) co_return too_large(stamp->size, limit);
    auto file = co_await client->open(path, open_flags::READ);
    if (!file) co_return std::unexpected(std::move(file.error()).context(quoted_name(path)));
    RemoteFileContent content{{}, *stamp};
    // The size has already been checked against the limit, so a huge size claimed by the server
    // cannot cause a huge allocation here.
    content.bytes.reserve(stamp->size);
    // Named, not a temporary inside co_await (g++ 12 miscompiles those).
    std::function<asio::awaitable<Status>(std::string)> keep = [&](std::string piece) -> asio::awaitable<Status> {
        // Written as a subtraction so that the sum cannot overflow; the bytes held never exceed
        // the limit. With limit 100 and 90 held, a piece of 20 fails and is reported as 110.
        if (piece.size() > limit - content.bytes.size()) co_return too_large(content.bytes.size() + piece.size(), limit);
        content.bytes += piece;
        co_return Status{};
    };
    CheckFn check = no_check;
    auto read = co_await read_pipelined(*file, stamp->size, std::move(check), std::move(keep));
    if (!read) co_return std::unexpected(std::move(read.error()));
    if (auto closed = co_await file->close(); !closed) co_return std::unexpected(std::move(closed.error()));
    co_return content;
}

asio::awaitable<Result<FileStamp>> write_remote_file(std::shared_ptr<SftpClient> client, std::string path,
                                                     std::string bytes) {
    auto target = co_await open_replacement(client, path);
    if (!target) co_return std::unexpected(std::move(target.error()).context(quoted_name(path)));
    bool given = false;
    std::function<asio::awaitable<Result<std::string>>()> source = [&]() -> asio::awaitable<Result<std::string>> {
        // The first call hands over all the bytes, each later one an empty string, which marks the
        // end of the data.
        co_return std::exchange(given, true) ? std::string() : std::move(bytes);
    };
    std::function<void(std::uint64_t)> ignore = [](std::uint64_t) {};
    CheckFn check = no_check;
    auto written = co_await write_pipelined(target->file, std::move(check), std::move(source), std::move(ignore));
    // The file named: a server's "No space left on device" alone does not
    // say which save failed.
    if (!written) {
        // The replacement must be abandoned before returning, or the open handle and a hidden file
        // would stay on the server.
        co_await abandon_replacement(*target);
        co_return std::unexpected(std::move(written.error()).context(quoted_name(path)));
    }
    if (auto finished = co_await finish_replacement(*target); !finished)
        co_return std::unexpected(std::move(finished.error()).context(quoted_name(path)));
    co_return co_await stat_remote(client, std::move(path));
}

asio::awaitable<Status> rename_no_overwrite(std::shared_ptr<SftpClient> client, std::string from, std::string to) {
    auto existing = co_await client->lstat_if_exists(to);
    if (!existing) co_return std::unexpected(std::move(existing.error()).context(quoted_name(to)));
    // The outer result tells whether the LSTAT worked, the inner optional whether something is
    // there.
    if (*existing) co_return fail(i18n::tr("{to} уже существует", {{"to", quoted_name(to)}}));
    auto renamed = co_await client->rename(from, to);
    if (!renamed)
        co_return std::unexpected(std::move(renamed.error())
                                      .context(i18n::tr("переименование {from} в {to}",
                                                        {{"from", quoted_name(from)}, {"to", quoted_name(to)}})));
    co_return renamed;
}

}  // namespace skelvane::sftp
