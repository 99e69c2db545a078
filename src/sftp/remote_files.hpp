#pragma once
// Whole-file operations on remote files, through a shared client.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::sftp {

class SftpClient;

// STAT (follows links): the modification time and size.
asio::awaitable<Result<FileStamp>> stat_remote(std::shared_ptr<SftpClient> client, std::string path);

struct RemoteFileContent {
    std::string bytes;
    FileStamp stamp;  // read before the content
};

// The whole file, at most `limit` bytes: a larger size fails before the
// file is opened, and so does a file that turns out longer while it is read
// (a growing file, or one whose size the server does not know, as
// /dev/zero): "Файл слишком большой ({size}), лимит {limit}". Stat and open
// failures carry the path as context.
asio::awaitable<Result<RemoteFileContent>> read_remote_file(std::shared_ptr<SftpClient> client, std::string path,
                                                            std::uint64_t limit);

// Replaces the file's content with `bytes` (creating it when missing) so that
// a failure leaves the old content whole, and returns the stamp read after.
// Every failure but the final stat's carries the path as context.
asio::awaitable<Result<FileStamp>> write_remote_file(std::shared_ptr<SftpClient> client, std::string path,
                                                     std::string bytes);

// Renames or moves `from` to `to`, never replacing anything at `to` (a
// dangling link counts): "{to} уже существует". A plain RENAME, which the
// server refuses onto an existing path too; its refusal names both paths:
// "переименование {from} в {to}: {server's text}".
asio::awaitable<Status> rename_no_overwrite(std::shared_ptr<SftpClient> client, std::string from, std::string to);

}  // namespace skelvane::sftp
