#pragma once
// Turns one forward of a connected session into a live forward: binds the
// listener of a local or SOCKS5 forward on this computer, or asks the server
// to listen for a remote one and routes its channels here.
#include <asio/awaitable.hpp>

#include <memory>

#include "config/hosts.hpp"
#include "core/error.hpp"
#include "forward/exposure.hpp"
#include "forward/running_forward.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::forward {

// Runs on the I/O runtime's executor (not a strand), whose strands then
// carry the listener and each connection. Errors, as their rendered text:
//  - the problem validate_forward finds, alone;
//  - "не удалось занять {addr}: …" with the listen host as stored;
//  - "сервер отказал в пробросе порта {address}:{port}: …".
// `exposed`: the limits of a listener not bound to loopback.
asio::awaitable<Result<std::shared_ptr<RunningForward>>> start_forward(std::shared_ptr<ssh::SshSession> session,
                                                                       config::PortForward spec,
                                                                       ConnectionLimits exposed = kExposedLimits);

}  // namespace skelvane::forward
