#include "ssh/ssh_session.hpp"

#include "ssh/connection.hpp"

namespace skelvane::ssh {
namespace {

// Opens a new channel on the strand with `open` (re-called until it
// completes) and hands it out once the server confirmed it.
template <class Open>
asio::awaitable<Result<Channel>> open_channel(std::shared_ptr<Connection> connection, Open open) {
    co_return co_await on_strand(
        connection, [](std::shared_ptr<Connection> c, Open open) -> asio::awaitable<Result<Channel>> {
            if (c->is_closed()) co_return fail(c->last_error());
            ssh_channel raw = ssh_channel_new(c->raw());
            if (!raw) co_return fail(c->last_error());
            auto core = c->adopt_channel(raw);
            int rc = co_await c->step([&] { return core->channel ? open(core->channel) : SSH_ERROR; }, SSH_AGAIN);
            if (rc != SSH_OK) {
                auto error = c->last_error();
                c->release_channel(*core);
                co_return fail(std::move(error));
            }
            co_return Channel(c, core);
        }(connection, std::move(open)));
}

asio::awaitable<Result<std::uint32_t>> global_request(std::shared_ptr<Connection> connection,
                                                      Connection::GlobalRequest kind, std::string address,
                                                      std::uint32_t port) {
    co_return co_await on_strand(connection, connection->global_request(kind, std::move(address), port));
}

}  // namespace

SshSession::SshSession(std::shared_ptr<Connection> connection, std::shared_ptr<RemoteForwards> remote_forwards)
    : connection_(std::move(connection)), remote_forwards_(std::move(remote_forwards)) {}

SshSession::~SshSession() { connection_->close("Connection closed", false); }

bool SshSession::is_closed() const { return connection_->is_closed(); }

asio::awaitable<Result<Channel>> SshSession::open_session_channel() {
    auto open = [](ssh_channel c) { return ssh_channel_open_session(c); };
    co_return co_await open_channel(connection_, open);
}

asio::awaitable<Result<Channel>> SshSession::open_direct_tcpip_channel(std::string host, std::uint16_t port,
                                                                       std::string originator,
                                                                       std::uint16_t originator_port) {
    auto open = [host = std::move(host), port, originator = std::move(originator), originator_port](ssh_channel c) {
        return ssh_channel_open_forward(c, host.c_str(), port, originator.c_str(), originator_port);
    };
    co_return co_await open_channel(connection_, std::move(open));
}

asio::awaitable<Result<std::uint32_t>> SshSession::request_remote_forward(std::string address, std::uint32_t port) {
    co_return co_await global_request(connection_, Connection::GlobalRequest::ListenForward, std::move(address), port);
}

asio::awaitable<Status> SshSession::cancel_remote_forward(std::string address, std::uint32_t port) {
    auto done =
        co_await global_request(connection_, Connection::GlobalRequest::CancelForward, std::move(address), port);
    if (!done) co_return std::unexpected(done.error());
    co_return Status{};
}

asio::awaitable<void> SshSession::disconnect() {
    co_await on_strand(connection_, [](std::shared_ptr<Connection> c) -> asio::awaitable<void> {
        c->close_now("Disconnected by the application", true);
        co_return;
    }(connection_));
}

asio::awaitable<void> disconnect_task(std::shared_ptr<SshSession> session) {
    if (session) co_await session->disconnect();
}

}  // namespace skelvane::ssh
