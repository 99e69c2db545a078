/*
 * Opens a place to write new content for a remote path and later puts it in position or discards
 * it. open_replacement picks one of three ways: a newly created target, a hidden file beside an
 * existing one, or the target itself truncated. The Replacement records the choice in `temp` and
 * `created`, and the other two functions act on those fields alone. After writing, a caller calls
 * finish_replacement on success or abandon_replacement on failure; a failing finish abandons by
 * itself.
 */
#include "sftp/replace.hpp"

#include <array>
#include <cstdint>

#include "core/remote_path.hpp"
#include "platform/random.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/paths.hpp"

namespace skelvane::sftp {
namespace {

// Eight random bytes become 16 hex digits, high half first: 0xaf adds 'a' and then 'f'.
std::string hidden_name_beside(const std::string& target) {
    std::array<std::uint8_t, 8> random{};
    platform::fill_random(random);
    std::string suffix;
    for (auto byte : random) {
        constexpr char digits[] = "0123456789abcdef";
        suffix += digits[byte >> 4];
        suffix += digits[byte & 15];
    }
    return join_remote_path(remote_parent(target),
                            temporary_sibling_name(".", remote_file_name(target), "." + suffix + ".tmp"));
}

asio::awaitable<Result<Replacement>> in_place(std::shared_ptr<SftpClient> client, std::string target, bool existed) {
    auto file = co_await client->open(target, open_flags::WRITE | open_flags::CREATE | open_flags::TRUNCATE);
    if (!file) co_return std::unexpected(std::move(file.error()));
    // With no `temp` and `created` false, finishing only closes the file and abandoning deletes
    // nothing.
    co_return Replacement{client, std::move(*file), std::move(target), std::nullopt, existed, false};
}

}  // namespace

asio::awaitable<Result<Replacement>> open_replacement(std::shared_ptr<SftpClient> client, std::string target) {
    // A new target is written in place, created exclusively: nothing can be
    // lost there. Asked together with the LSTAT that the other cases need.
    auto created = client->open_request(target, open_flags::WRITE | open_flags::CREATE | open_flags::EXCLUSIVE);
    auto existing = co_await client->lstat_if_exists(target);
    auto fresh = co_await client->open_reply(std::move(created));
    // Checked before the LSTAT result, which may already show the file this very request created.
    if (fresh) co_return Replacement{client, std::move(*fresh), std::move(target), std::nullopt, false, true};
    if (!existing) co_return std::unexpected(std::move(existing.error()));
    // Nothing is at the path, yet it could not be created, so the create's own error is the one
    // that explains it.
    if (!existing->has_value()) co_return std::unexpected(std::move(fresh.error()));
    const bool existed = true;
    if (existed) {
        const auto mode = (*existing)->permissions;
        // A mode the server did not send counts as not regular, since replacing the target could
        // then change what it is.
        if (!mode || (*mode & MODE_TYPE_MASK) != MODE_TYPE_REGULAR) co_return co_await in_place(client, std::move(target), true);
    }
    auto temp = hidden_name_beside(target);
    Attributes attrs;
    // Drops the file type and keeps the permission and special bits: 0100644 becomes 0644.
    if (existed) attrs.permissions = *(*existing)->permissions & 07777;
    auto file = co_await client->open(temp, open_flags::WRITE | open_flags::CREATE | open_flags::EXCLUSIVE, attrs);
    if (!file) co_return co_await in_place(client, std::move(target), existed);
    if (existed) {
        auto mine = co_await file->fstat();
        // A failed FSTAT counts as another owner and leads to writing in place.
        const bool same_owner = mine && mine->uid == (*existing)->uid && mine->gid == (*existing)->gid;
        // The server's umask may have narrowed the bits.
        const bool same_mode = mine && mine->permissions && (*mine->permissions & 07777) == *attrs.permissions;
        // If 0664 was asked for and a umask of 022 left 0644, this puts the 0664 back.
        if (same_owner && !same_mode) (void)co_await client->setstat(temp, attrs);
        if (!same_owner) {
            (void)co_await file->close();
            (void)co_await client->remove(temp);
            co_return co_await in_place(client, std::move(target), true);
        }
    }
    co_return Replacement{client, std::move(*file), std::move(target), std::move(temp), existed, false};
}

asio::awaitable<Status> finish_replacement(Replacement& r) {
    auto& client = *r.client;
    Status done;
    // Flushed only when old content is about to be replaced, and only while the handle is still
    // open.
    if (r.temp && r.target_existed && client.has_extension("fsync@openssh.com", "1")) done = co_await r.file.fsync();
    if (done) done = co_await r.file.close();
    if (done && r.temp) {
        if (client.has_extension("posix-rename@openssh.com", "1")) {
            done = co_await r.client->posix_rename(*r.temp, r.target);
        } else {
            // A plain RENAME does not replace an existing path, so the old target has to go first.
            if (r.target_existed) done = co_await r.client->remove(r.target);
            if (done) done = co_await r.client->rename(*r.temp, r.target);
        }
    }
    if (!done) co_await abandon_replacement(r);
    co_return done;
}

asio::awaitable<void> abandon_replacement(Replacement& r) {
    (void)co_await r.file.close();
    if (r.temp) (void)co_await r.client->remove(*r.temp);
    // Only a target that open_replacement itself created is deleted.
    if (r.created) (void)co_await r.client->remove(r.target);
}

}  // namespace skelvane::sftp
