#pragma once
// Addresses typed by the user: the quick-connect text "user@host[:port]" and
// a port typed into the host editor's address field. IPv6 literals go in
// square brackets when a port follows them; a bare address with several
// colons is taken whole as the host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/hosts.hpp"

namespace skelvane::config {

// Decimal digits with one optional leading "+", at most 65535; 0 included.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

struct QuickConnectTarget {
    std::string username;
    std::string host;
    std::uint16_t port = 22;
    bool operator==(const QuickConnectTarget&) const = default;
};

// The text trimmed, split at its first "@"; nothing when the user or host is
// empty, the host holds white space, the port is bad or 0, or anything but
// ":port" follows a bracketed host.
std::optional<QuickConnectTarget> parse_quick_connect(std::string_view text);

// A new, unsaved profile for the target: password sign-in, nothing remembered.
HostProfile quick_connect_profile(const QuickConnectTarget& target);

// Run by the host editor's Save before validation: a port typed after the
// address moves into the port field. "[v6]:port" and "[v6]" drop their
// brackets (the port may be 0, left for validation to report); "host:port"
// splits only for a port of 1 to 65535; anything else stays as typed.
void split_host_port(HostProfile& profile);

}  // namespace skelvane::config
