#pragma once
// Copies the bytes of one forwarded connection both ways between a TCP
// socket and an SSH channel, both directions inside one task.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <cstddef>

#include "core/error.hpp"
#include "forward/forward_stats.hpp"
#include "ssh/channel.hpp"

namespace skelvane::forward {

// Bytes moved at a time: at first, and at most once reads keep filling the
// buffer (a bulk transfer needs large blocks to keep up with ssh -L).
inline constexpr std::size_t kPumpBufferSize = 8192;
inline constexpr std::size_t kPumpBufferLimit = 256 * 1024;

// Runs until both directions are done. The end of one side's stream shuts
// writing on the other (on the channel: its end-of-file) while the other
// direction runs on. A clean end of both adds the bytes moved to
// `stats.bytes`. A connection reset, a broken pipe or a channel the server
// closed early stops both directions and ends without error, adding
// nothing; any other error, or a channel that lost data because the server
// broke the protocol, stops both and is the result. Must run on the
// socket's executor (a strand of its own), which the two directions share.
asio::awaitable<Status> pump_bidirectional(asio::ip::tcp::socket& socket, ssh::Channel& channel, ForwardStats& stats);

}  // namespace skelvane::forward
