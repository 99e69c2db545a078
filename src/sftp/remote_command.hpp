#pragma once
// One command on the server over an exec channel, for the file browser's
// helper commands and the properties probe: its output bounded, with an
// optional time limit and an optional cancel signal.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "runtime/channels.hpp"
#include "ssh/exec.hpp"

namespace skelvane::ssh {
class SshSession;
}

namespace skelvane::sftp {

struct CommandOptions {
    // From the exec request on; zero sets none. Past it the channel is
    // closed: "сервер не ответил за {secs} с".
    std::chrono::milliseconds time_limit{0};
    // Output bytes kept; what comes after is read and dropped.
    std::size_t keep = 1u << 20;
};

// A value sent on the signal, or its sender dropped, cancels the command:
// its channel is closed and it fails with "отменено".
using CancelSignal = runtime::OneShotReceiver<bool>;

// Standard output and standard error together in arrival order, and the
// exit status when the server sends one. Output cut short by a server that
// broke the protocol is that failure, not a result.
asio::awaitable<Result<ssh::ExecOutput>> run_command(ssh::SshSession& session, std::string command,
                                                     CommandOptions options, std::optional<CancelSignal> cancel = {});

}  // namespace skelvane::sftp
