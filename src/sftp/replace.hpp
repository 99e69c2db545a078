#pragma once
// Replacing a remote file without ever leaving it half-written. A target
// that does not exist yet is created exclusively and written in place. Else the new
// bytes go to a hidden file beside the target, created exclusively with the
// target's permission bits; once complete it is flushed to disk
// (fsync@openssh.com) and renamed over the target (posix-rename@openssh.com,
// else REMOVE and RENAME). A cancel or a failure deletes the new file and
// leaves the target as it was.
//
// The target is written in place instead when replacing it would change
// what it is: a symbolic link (the link stays, its target is written), a
// file that is not a regular one, a file of another owner or group, or a
// folder that refuses new files.
#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "sftp/client.hpp"

namespace skelvane::sftp {

struct Replacement {
    std::shared_ptr<SftpClient> client;
    RemoteFile file;  // open for writing
    std::string target;
    std::optional<std::string> temp;  // the hidden new file; none when writing in place
    bool target_existed = false;
    bool created = false;  // a new target written in place
};

// Errors are the server's, without context.
asio::awaitable<Result<Replacement>> open_replacement(std::shared_ptr<SftpClient> client, std::string target);
// Flushes, closes and renames the new file over the target.
asio::awaitable<Status> finish_replacement(Replacement& replacement);
// Closes and deletes the new file; a file written in place stays as it is.
asio::awaitable<void> abandon_replacement(Replacement& replacement);

}  // namespace skelvane::sftp
