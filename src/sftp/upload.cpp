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
#include "sftp/paths.hpp"
#include "sftp/pipeline.hpp"
#include "sftp/replace.hpp"

namespace skelvane::sftp {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 256 * 1024;

Error with_remote(Error error, std::string_view russian, const std::string& remote) {
    return std::move(error).context(i18n::tr(russian, {{"remote", quoted_name(remote)}}));
}

// What a local path is, and for a folder its entries in upload order.
struct LocalEntry {
    enum class Kind { Skipped, File, Folder } kind = Kind::Skipped;
    std::vector<fs::path> children;
};

Result<LocalEntry> look_at(const fs::path& local) {
    std::error_code ec;
    auto status = fs::symlink_status(local, ec);
    if (ec) return fail(ec.message());
    LocalEntry entry;
    if (fs::is_regular_file(status)) entry.kind = LocalEntry::Kind::File;
    if (!fs::is_directory(status)) return entry;
    entry.kind = LocalEntry::Kind::Folder;
    fs::directory_iterator it(local, ec), end;
    for (; !ec && it != end; it.increment(ec)) entry.children.push_back(it->path());
    if (ec) return fail(ec.message());
    std::ranges::sort(entry.children, compare_local_names);
    return entry;
}

struct Upload {
    std::shared_ptr<SftpClient> client;
    std::shared_ptr<TransferProgress> progress;

    asio::awaitable<Status> entry(fs::path local, std::string remote);
    asio::awaitable<Status> folder(std::string remote);
    asio::awaitable<Status> file(fs::path local, std::string remote);
};

asio::awaitable<Status> Upload::entry(fs::path local, std::string remote) {
    if (auto ok = check_cancelled(*progress); !ok) co_return ok;
    std::function<Result<LocalEntry>()> look = [&] { return look_at(local); };
    auto found = co_await runtime::run_blocking(std::move(look));
    if (!found) co_return std::unexpected(std::move(found.error()));
    if (found->kind == LocalEntry::Kind::File) co_return co_await file(std::move(local), std::move(remote));
    if (found->kind == LocalEntry::Kind::Skipped) co_return Status{};
    if (auto made = co_await folder(remote); !made) co_return made;
    for (auto& child : found->children) {
        auto done = co_await entry(child, join_remote_path(remote, child.filename().string()));
        if (!done) co_return done;
    }
    co_return Status{};
}

asio::awaitable<Status> Upload::folder(std::string remote) {
    auto made = co_await client->mkdir(remote);
    if (made) co_return made;
    auto there = co_await client->stat(remote);
    if (there && mode_is_dir(there->permissions)) co_return Status{};
    co_return fail(i18n::tr("создание {remote}: {e}", {{"remote", quoted_name(remote)}, {"e", made.error().render()}}));
}

asio::awaitable<Status> Upload::file(fs::path local, std::string remote) {
    auto slot = co_await client->file_slot();
    if (auto ok = check_cancelled(*progress); !ok) co_return ok;
    std::optional<platform::LocalFile> source;
    std::function<Status()> open = [&]() -> Status {
        auto opened = platform::LocalFile::open_for_reading(local);
        if (!opened) return std::unexpected(std::move(opened.error()).context(quoted_name(local.string())));
        source.emplace(std::move(*opened));
        return {};
    };
    if (auto opened = co_await runtime::run_blocking(std::move(open)); !opened) co_return opened;
    auto target = co_await open_replacement(client, remote);
    if (!target) co_return std::unexpected(with_remote(std::move(target.error()), "открытие {remote}", remote));

    bool cancelled = false, local_failed = false;
    CheckFn check = [&]() -> Status {
        auto ok = check_cancelled(*progress);
        cancelled = !ok;
        return ok;
    };
    std::function<asio::awaitable<Result<std::string>>()> next = [&]() -> asio::awaitable<Result<std::string>> {
        std::function<Result<std::string>()> read = [&]() -> Result<std::string> {
            std::string chunk(kChunk, '\0');
            auto n = source->read(chunk);
            if (!n) return std::unexpected(std::move(n.error()));
            chunk.resize(*n);
            return chunk;
        };
        auto chunk = co_await runtime::run_blocking(std::move(read));
        local_failed = !chunk;
        co_return chunk;
    };
    std::function<void(std::uint64_t)> confirmed = [&](std::uint64_t n) { progress->count(n); };
    auto written = co_await write_pipelined(target->file, std::move(check), std::move(next), std::move(confirmed));
    if (!written) {
        co_await abandon_replacement(*target);
        if (cancelled || local_failed) co_return written;
        co_return std::unexpected(with_remote(std::move(written.error()), "запись {remote}", remote));
    }
    auto finished = co_await finish_replacement(*target);
    if (!finished) co_return std::unexpected(with_remote(std::move(finished.error()), "закрытие {remote}", remote));
    co_return Status{};
}

}  // namespace

bool compare_local_names(const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
}

asio::awaitable<Status> upload_entry(std::shared_ptr<SftpClient> client, fs::path local, std::string remote,
                                     std::shared_ptr<TransferProgress> progress) {
    Upload upload{std::move(client), std::move(progress)};
    co_return co_await upload.entry(std::move(local), std::move(remote));
}

asio::awaitable<Status> upload_into(std::shared_ptr<SftpClient> client, fs::path local, std::string remote_dir,
                                    std::shared_ptr<TransferProgress> progress) {
    const auto name = local.filename();
    if (name.empty() || name == "." || name == "..")
        co_return fail(i18n::tr("некорректный путь {path}", {{"path", quoted_name(local.string())}}));
    std::function<Result<std::uint64_t>()> measure = [&] { return local_tree_size(local); };
    auto size = co_await runtime::run_blocking(std::move(measure));
    if (!size) co_return std::unexpected(std::move(size.error()));
    progress->total += *size;
    co_return co_await upload_entry(std::move(client), local, join_remote_path(remote_dir, name.string()),
                                    std::move(progress));
}

}  // namespace skelvane::sftp
