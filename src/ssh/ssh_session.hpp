#pragma once
// A connected, authenticated SSH connection, shared by the session tab and
// every task that uses it. Every operation may be called from any task; the
// work happens on the connection's strand. The connection ends when the last
// holder drops its reference.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "ssh/channel.hpp"
#include "ssh/connection_records.hpp"

namespace skelvane::ssh {

class Connection;

class SshSession {
public:
    SshSession(std::shared_ptr<Connection> connection, std::shared_ptr<RemoteForwards> remote_forwards);
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    // True once the connection is gone (closed by either side or dropped
    // after unanswered keepalives).
    bool is_closed() const;

    // A "session" channel, confirmed by the server (for a shell, exec or a
    // subsystem such as "sftp"). Failure: libssh's error text, no context.
    asio::awaitable<Result<Channel>> open_session_channel();
    // A "direct-tcpip" channel; failure: libssh's error text.
    asio::awaitable<Result<Channel>> open_direct_tcpip_channel(std::string host, std::uint16_t port,
                                                               std::string originator, std::uint16_t originator_port);

    // "tcpip-forward" with want-reply; the port the forward is known under:
    // the one the server bound for a request for port 0, else the requested one.
    asio::awaitable<Result<std::uint32_t>> request_remote_forward(std::string address, std::uint32_t port);
    // "cancel-tcpip-forward" with want-reply.
    asio::awaitable<Status> cancel_remote_forward(std::string address, std::uint32_t port);

    // Sends SSH_MSG_DISCONNECT (by application) and closes the connection.
    asio::awaitable<void> disconnect();

    RemoteForwards& remote_forwards() { return *remote_forwards_; }
    const std::shared_ptr<RemoteForwards>& shared_remote_forwards() const { return remote_forwards_; }

private:
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<RemoteForwards> remote_forwards_;
};

// Sends the disconnect message through the session, then drops the reference.
asio::awaitable<void> disconnect_task(std::shared_ptr<SshSession> session);

}  // namespace skelvane::ssh
