#pragma once
// One command on the server, and direct-tcpip channels.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::ssh {

struct ExecOutput {
    std::string output;  // standard output and every extended stream, in arrival order
    std::optional<std::uint32_t> exit_status;
};

struct ExecLimits {
    // From the exec request on; zero sets none.
    std::chrono::milliseconds time_limit{0};
    std::size_t max_output = std::numeric_limits<std::size_t>::max();
};

// Runs `command` unchanged (callers quote with shell_quote) and collects
// everything until the channel ends. No time-out and no size limit.
asio::awaitable<Result<ExecOutput>> exec_command(SshSession& session, std::string command);
// The same within limits: past either the channel is closed and the command
// fails, with "сервер не ответил за {secs} с" or "вывод команды превысил {mib} МБ".
asio::awaitable<Result<ExecOutput>> exec_command(SshSession& session, std::string command, ExecLimits limits);

// A "direct-tcpip" channel to host:port as seen from the server, announcing
// `originator`. Failure: "сервер отказал в соединении с {host}:{port}: {e}".
asio::awaitable<Result<Channel>> open_direct_tcpip(SshSession& session, std::string host, std::uint16_t port,
                                                   asio::ip::tcp::endpoint originator);

}  // namespace skelvane::ssh
