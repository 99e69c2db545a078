#pragma once
// The handle of a started forward, owned by the session's forward entry.
// Releasing it stops the forward without waiting, from any thread (the UI
// thread too): a listener is closed; a remote forward leaves the
// connection's routing (while the entry is still its own) and is cancelled
// on the server through the connection's queue of global requests.
// Connections already running end by themselves.
#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "forward/accept_loop.hpp"
#include "forward/forward_stats.hpp"
#include "ssh/connection_records.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::forward {

// Where a remote forward is bound on the server.
struct RemoteBinding {
    std::string address;     // the listen address sent to the server
    std::uint32_t port = 0;  // the server port the forward is known under
    std::shared_ptr<ssh::SshSession> session;
    ssh::RemoteForwardFn callback;  // registered under `port`
};

class RunningForward {
public:
    RunningForward(std::shared_ptr<ForwardStats> stats, std::shared_ptr<AcceptLoop> listener);
    RunningForward(std::shared_ptr<ForwardStats> stats, RemoteBinding remote, asio::any_io_executor executor);
    ~RunningForward();
    RunningForward(const RunningForward&) = delete;
    RunningForward& operator=(const RunningForward&) = delete;

    const std::shared_ptr<ForwardStats>& stats() const { return stats_; }
    // The server port of a remote forward.
    std::optional<std::uint32_t> server_port() const;

private:
    std::shared_ptr<ForwardStats> stats_;
    std::shared_ptr<AcceptLoop> listener_;
    std::optional<RemoteBinding> remote_;
    asio::any_io_executor executor_;
};

}  // namespace skelvane::forward
