#pragma once
// The single connections of a started forward, each a task of its own on a
// strand of its own:
//  - a connection accepted by a local forward is joined to a "direct-tcpip"
//    channel to the forward's destination;
//  - one accepted by a SOCKS5 forward first names its destination in the
//    SOCKS5 exchange, then is joined the same way;
//  - a "forwarded-tcpip" channel the server opens for a remote forward is
//    joined to a new TCP connection from this computer to the destination.
// A failure ends only its own connection; its text is kept as the forward's
// latest error.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "config/hosts.hpp"
#include "forward/exposure.hpp"
#include "forward/forward_stats.hpp"
#include "ssh/connection_records.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::forward {

// One connection of a local or SOCKS5 forward, from its accept to its end.
asio::awaitable<void> serve_local_connection(asio::ip::tcp::socket socket, asio::ip::tcp::endpoint peer,
                                             config::PortForward spec, std::shared_ptr<ssh::SshSession> session,
                                             std::shared_ptr<ForwardStats> stats, ConnectionLimits limits);

// One connection of a remote forward: `channel` joined to host:port.
asio::awaitable<void> forward_connect_task(std::string host, std::uint16_t port, std::shared_ptr<ForwardStats> stats,
                                           ssh::Channel channel);

// What a remote forward registers for its server port: each channel starts
// forward_connect_task to host:port on a new strand of `executor`, and the
// call returns at once. The originator is not used.
ssh::RemoteForwardFn remote_forward_callback(asio::any_io_executor executor, std::string host, std::uint16_t port,
                                             std::shared_ptr<ForwardStats> stats);

}  // namespace skelvane::forward
