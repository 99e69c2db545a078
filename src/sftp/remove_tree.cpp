/*
 * Deletes a remote path by asking what it is with LSTAT and recursing only into real folders.
 * Everything else goes to remove_one. Children are removed one at a time, each awaited before the
 * next.
 */
#include "sftp/remove_tree.hpp"

#include "core/text.hpp"
#include "sftp/client.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/listing.hpp"

namespace skelvane::sftp {
namespace {

asio::awaitable<Status> remove_one(SftpClient& client, std::string path) {
    auto removed = co_await client.remove(path);
    if (!removed) co_return std::unexpected(std::move(removed.error()).context(quoted_name(path)));
    co_return Status{};
}

}  // namespace

asio::awaitable<Status> remove_tree(std::shared_ptr<SftpClient> client, std::string path) {
    auto attrs = co_await client->lstat(path);
    if (!attrs) co_return std::unexpected(std::move(attrs.error()).context(quoted_name(path)));
    if (!mode_is_dir(attrs->permissions)) co_return co_await remove_one(*client, std::move(path));
    auto entries = co_await list_dir(client, path);
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    for (auto& entry : *entries) {
        // No co_await inside ?: (g++ 12 miscompiles that).
        Status removed;
        // A link to a folder is removed as a link; recursing would empty the folder it points to.
        if (entry.is_dir && !entry.is_symlink)
            removed = co_await remove_tree(client, std::move(entry.path));
        else
            removed = co_await remove_one(*client, std::move(entry.path));
        if (!removed) co_return removed;
    }
    // RMDIR works only on an empty folder, so it comes after the loop.
    auto gone = co_await client->rmdir(path);
    if (!gone) co_return std::unexpected(std::move(gone.error()).context(quoted_name(path)));
    co_return Status{};
}

}  // namespace skelvane::sftp
