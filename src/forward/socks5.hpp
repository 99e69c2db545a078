#pragma once
// The server side of SOCKS version 5 (RFC 1928) as a dynamic forward speaks
// it: no authentication, CONNECT only, IPv4, domain-name and IPv6 addresses.
// Every read takes exactly the bytes its field needs, so whatever a client
// sends after its request stays in the socket for the copying.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "core/error.hpp"

namespace skelvane::forward::socks5 {

struct Destination {
    std::string host;  // dotted decimal, the RFC 5952 form, or the name as sent
    std::uint16_t port = 0;
};

enum class Reply : std::uint8_t {
    Succeeded = 0,
    ConnectionRefused = 5,
    CommandNotSupported = 7,
    AddressTypeNotSupported = 8,
};

// Reads the greeting, answers the method choice and reads the CONNECT
// request. The refusals the protocol has an answer for (no acceptable
// method, another command, an unknown address type) are answered here; any
// other bad input, and an early end of stream, close without an answer.
asio::awaitable<Result<Destination>> read_request(asio::ip::tcp::socket& socket);

// VER 5, REP, RSV 0, ATYP 1, BND.ADDR 0.0.0.0, BND.PORT 0.
std::array<std::uint8_t, 10> reply_bytes(Reply reply);
asio::awaitable<Status> send_reply(asio::ip::tcp::socket& socket, Reply reply);

}  // namespace skelvane::forward::socks5
