#pragma once
// Downloads of remote files and folder trees into local paths, with the
// progress and cancel flag of one transfers row.
//
// A file is received into a ".part" file beside its final name, created
// exclusively (another number when that name is taken), and only a complete
// file is renamed over the final name; a failure or a cancel deletes the
// ".part" file it made and leaves an older file of the final name alone.
//
// The path given may be a link and is followed; below it nothing is: links
// are skipped and entries are classified by their own attributes (the
// listing's, else LSTAT), folders are entered at
// most kMaxTreeDepth deep, and a local folder that turns out to be one of
// its own ancestors (a local link) fails the download. Remote names become
// sanitized local names, always direct children of their folder; two names
// that sanitize alike get a number (" (2)") instead of overwriting each other.
// A ".part" name that would be too long for the file system becomes a
// shorter hidden one (partial_name).
#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "sftp/transfer.hpp"

namespace skelvane::sftp {

class SftpClient;

inline constexpr int kMaxTreeDepth = 128;

// What a download of the path counts: a file's size, the files of a folder
// tree (links skipped). `check` is asked after each listing reply; its
// failure ends the walk.
asio::awaitable<Result<std::uint64_t>> remote_tree_size(std::shared_ptr<SftpClient> client, std::string remote,
                                                        std::function<Status()> check);

// `remote` to exactly `local` (the file itself, or the folder itself).
asio::awaitable<Status> download_paths(std::shared_ptr<SftpClient> client, std::string remote,
                                       std::filesystem::path local, std::shared_ptr<TransferProgress> progress);

// Where remote entries saved side by side into `folder` go: under the
// sanitized last components of their paths, numbered where two come out
// alike (LocalNames). Every download of several entries into one folder
// takes its targets from here.
std::vector<std::filesystem::path> local_targets(const std::filesystem::path& folder,
                                                 std::span<const std::string> remotes);

// `remote` into `folder` under the sanitized last component of its path;
// returns the local path made.
asio::awaitable<Result<std::filesystem::path>> download_into_folder(std::shared_ptr<SftpClient> client,
                                                                    std::string remote, std::filesystem::path folder,
                                                                    std::shared_ptr<TransferProgress> progress);

}  // namespace skelvane::sftp
