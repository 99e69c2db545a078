#pragma once
// Uploads of local files and folder trees into a remote folder, with the
// progress and cancel flag of one transfers row.
//
// Every file replaces its remote target whole (see replace.hpp): a failure
// or a cancel leaves the old remote file as it was. Folders are created, or
// reused when one is there. Local links are neither followed nor uploaded,
// and neither are pipes, sockets and devices (reading them may never end).
// Local names go out as their bytes.
#include <asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sftp/transfer.hpp"

namespace skelvane::sftp {

class SftpClient;

// Adds local_tree_size of `local` to the total, then uploads it into
// `remote_dir` under its last component. A path whose last component is
// empty, "." or "..": "некорректный путь {path}".
asio::awaitable<Status> upload_into(std::shared_ptr<SftpClient> client, std::filesystem::path local,
                                    std::string remote_dir, std::shared_ptr<TransferProgress> progress);

// `local` to exactly the remote path `remote`.
asio::awaitable<Status> upload_entry(std::shared_ptr<SftpClient> client, std::filesystem::path local,
                                     std::string remote, std::shared_ptr<TransferProgress> progress);

// The order a folder's entries go in: their names byte by byte.
bool compare_local_names(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace skelvane::sftp
