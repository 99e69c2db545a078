#pragma once
// The start of one forward of a session tab: the engine's outcome as exactly
// one ForwardResult. When the application no longer takes the event, the
// dropped event releases the forward, which stops it again.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>

#include "config/hosts.hpp"
#include "session/event_sink.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::session {

// Runs on the I/O runtime's executor.
asio::awaitable<void> start_forward_task(EventSink sink, std::shared_ptr<ssh::SshSession> session,
                                         std::uint64_t forward_id, config::PortForward spec);

}  // namespace skelvane::session
