#pragma once
// Who can reach the listener of a local or SOCKS5 forward. Bound to loopback
// only this computer can; bound to any other address, anyone who reaches this
// computer gets into the server's network (through SOCKS5, to any host). Such
// forwards carry a warning in the form and their row, and their connections
// are held to limits: a time limit on the SOCKS5 handshake and a cap on open
// connections, at which accepting pauses.
#include <asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "config/hosts.hpp"

namespace skelvane::forward {

// "localhost", 127.0.0.0/8 and ::1 (also IPv4-mapped), after trimming.
bool is_loopback_host(std::string_view host);

// The warning for a local or SOCKS5 forward whose listen address is not
// loopback; none for other forwards.
std::optional<std::string> exposure_warning(const config::PortForward& forward);

struct ConnectionLimits {
    // None: a SOCKS5 client may take as long as it likes.
    std::optional<std::chrono::milliseconds> handshake_timeout;
    // Open connections of the forward at which accepting pauses.
    std::size_t max_open = std::numeric_limits<std::size_t>::max();
};

inline constexpr ConnectionLimits kExposedLimits{std::chrono::seconds(10), 256};

// No limits for a listener bound to loopback, `exposed` otherwise.
ConnectionLimits limits_for(const asio::ip::address& bound, const ConnectionLimits& exposed = kExposedLimits);

}  // namespace skelvane::forward
