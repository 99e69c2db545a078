#pragma once
// Starting the SFTP client of a connection, and its start folder.
#include <asio/awaitable.hpp>

#include <memory>
#include <string>

#include "core/error.hpp"

namespace skelvane::ssh {
class SshSession;
}

namespace skelvane::sftp {

class SftpClient;

// A session channel, the "sftp" subsystem, then the client on that channel.
// Failures: "открытие канала SFTP: {e}", "запуск подсистемы sftp: {e}", and
// "инициализация SFTP: {e}" for a refused subsystem or a failed start.
asio::awaitable<Result<std::shared_ptr<SftpClient>>> start_sftp_client(ssh::SshSession& session);

// The server's canonical form of "."; the server's error alone on failure.
asio::awaitable<Result<std::string>> resolve_home(std::shared_ptr<SftpClient> client);

// `start_dir` in the server's canonical form; the home folder when it is
// empty, cannot be resolved or is no folder.
asio::awaitable<Result<std::string>> resolve_start_dir(std::shared_ptr<SftpClient> client, std::string start_dir);

}  // namespace skelvane::sftp
