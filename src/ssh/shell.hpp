#pragma once
// The interactive shell of a connection: a session channel with a terminal
// ("xterm-256color"), COLORTERM=truecolor and the shell started. The relay
// between the channel and a session tab is the session's (session/shell_task).
#include <asio/awaitable.hpp>

#include <cstdint>

#include "core/error.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::ssh {

inline constexpr const char* kTerminalType = "xterm-256color";

// Opens the channel, asks for a terminal of `columns` x `rows` cells (0 asks
// for 1), announces true colour and starts the shell. The server's answers to
// the terminal and shell requests are not awaited: a refusal shows up as the
// channel closing. A failure carries the context of its step: "открытие
// канала", "запрос PTY" or "запуск shell".
asio::awaitable<Result<Channel>> open_shell(SshSession& session, std::uint32_t columns, std::uint32_t rows);

// "window-change" to `columns` x `rows` cells (0 sends 1).
asio::awaitable<Status> resize_shell(Channel& shell, std::uint32_t columns, std::uint32_t rows);

}  // namespace skelvane::ssh
