#pragma once
// Recursive removal of one remote path, never following a link.
#include <asio/awaitable.hpp>

#include <memory>
#include <string>

#include "core/error.hpp"

namespace skelvane::sftp {

class SftpClient;

// A file or link is removed; a folder is emptied depth first in listing order
// and then removed. The first failure ends the walk, with the failing path
// as context (a listing's own "чтение {dir}").
asio::awaitable<Status> remove_tree(std::shared_ptr<SftpClient> client, std::string path);

}  // namespace skelvane::sftp
