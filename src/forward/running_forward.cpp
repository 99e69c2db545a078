#include "forward/running_forward.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

namespace skelvane::forward {
namespace {

asio::awaitable<void> cancel_on_server(std::string address, std::uint32_t port,
                                       std::shared_ptr<ssh::SshSession> session) {
    // The outcome does not matter: the routing is already gone.
    (void)co_await session->cancel_remote_forward(std::move(address), port);
}

}  // namespace

RunningForward::RunningForward(std::shared_ptr<ForwardStats> stats, std::shared_ptr<AcceptLoop> listener)
    : stats_(std::move(stats)), listener_(std::move(listener)) {}

RunningForward::RunningForward(std::shared_ptr<ForwardStats> stats, RemoteBinding remote,
                               asio::any_io_executor executor)
    : stats_(std::move(stats)), remote_(std::move(remote)), executor_(std::move(executor)) {}

RunningForward::~RunningForward() {
    if (listener_) listener_->stop();
    if (remote_) {
        // A forward that took the port over later keeps its entry; the
        // cancel names this forward's own address.
        remote_->session->remote_forwards().remove(remote_->port, remote_->callback);
        asio::co_spawn(executor_, cancel_on_server(std::move(remote_->address), remote_->port, remote_->session),
                       asio::detached);
    }
}

std::optional<std::uint32_t> RunningForward::server_port() const {
    if (!remote_) return std::nullopt;
    return remote_->port;
}

}  // namespace skelvane::forward
