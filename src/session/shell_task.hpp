#pragma once
// The pump between a session tab's terminal and its shell on the server.
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "session/event_sink.hpp"
#include "session/shell_input.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::session {

// Output sent to the interface and not yet consumed, at most (a message more).
inline constexpr std::size_t kShellOutputLimit = 4 * 1024 * 1024;

// Opens the shell (ssh::open_shell), then sends ShellOutput (Data, Exited,
// and Closed last) or ShellFailed. Output and input are relayed
// independently, so a large paste waiting for the server's window never holds
// back the output. Output waits while kShellOutputLimit bytes of it are with
// the interface, unconsumed (OutputBudget).
asio::awaitable<void> shell_channel_task(EventSink sink, std::shared_ptr<ssh::SshSession> session,
                                         ShellInputReceiver input, std::uint32_t columns, std::uint32_t rows);

}  // namespace skelvane::session
