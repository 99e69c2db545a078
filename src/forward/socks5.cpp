/*
 * Reads a SOCKS5 client's opening dialogue from a socket and yields the host and port it wants
 * reached. read_request drives the exchange in strict protocol order: greeting, method choice,
 * request head, address, port. Failures travel as error values up through the small read and write
 * helpers, and the exchange stops at the first one. A valid request gets no reply here; send_reply
 * is there for the caller to report the outcome.
 */
#include "forward/socks5.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <algorithm>

#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::forward::socks5 {
namespace {

using asio::ip::tcp;
// Errors of socket operations come back as the first tuple element instead of being thrown.
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kNoAuthentication = 0x00;
constexpr std::uint8_t kNoAcceptableMethod = 0xFF;
constexpr std::uint8_t kConnect = 1;
// Unscoped, so the raw ATYP byte compares with these values and switches on them without a cast.
enum AddressType : std::uint8_t { kIpv4 = 1, kDomainName = 3, kIpv6 = 4 };

asio::awaitable<Status> read_exactly(tcp::socket& socket, asio::mutable_buffer field) {
    // async_read reports success only when the whole field is filled, so the count n adds nothing;
    // a stream that ends early arrives as an error.
    auto [ec, n] = co_await asio::async_read(socket, field, kTuple);
    if (ec) co_return fail(ec.message());
    co_return Status{};
}

asio::awaitable<Status> write_all(tcp::socket& socket, asio::const_buffer bytes) {
    auto [ec, n] = co_await asio::async_write(socket, bytes, kTuple);
    if (ec) co_return fail(ec.message());
    co_return Status{};
}

// Answers a refusal; the reason stands unless the answer cannot be written.
asio::awaitable<Error> refuse(tcp::socket& socket, Reply reply, std::string reason) {
    if (auto sent = co_await send_reply(socket, reply); !sent) co_return sent.error();
    co_return Error(std::move(reason));
}

// An IPv4 (4 bytes) or IPv6 (16 bytes) address as text.
asio::awaitable<Result<std::string>> read_address(tcp::socket& socket, std::size_t size) {
    std::string bytes(size, '\0');
    if (auto read = co_await read_exactly(socket, asio::buffer(bytes)); !read) co_return std::unexpected(read.error());
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    if (size == 4) {
        asio::ip::address_v4::bytes_type v4;
        std::copy_n(raw, v4.size(), v4.begin());
        co_return asio::ip::address_v4(v4).to_string();
    }
    asio::ip::address_v6::bytes_type v6;
    std::copy_n(raw, v6.size(), v6.begin());
    co_return asio::ip::address_v6(v6).to_string();
}

// A length byte, then the name.
asio::awaitable<Result<std::string>> read_name(tcp::socket& socket) {
    std::uint8_t length = 0;
    if (auto read = co_await read_exactly(socket, asio::buffer(&length, 1)); !read)
        co_return std::unexpected(read.error());
    // One length byte caps the name at 255 bytes; a length of 11 reads exactly "example.com" and
    // leaves the port bytes in the socket.
    std::string name(length, '\0');
    if (auto read = co_await read_exactly(socket, asio::buffer(name)); !read) co_return std::unexpected(read.error());
    // The SSH layer takes C strings: a NUL would cut the name short.
    if (!is_valid_utf8(name) || name.find('\0') != std::string::npos) co_return fail(i18n::tr("неверное имя хоста"));
    co_return name;
}

}  // namespace

std::array<std::uint8_t, 10> reply_bytes(Reply reply) {
    return {kVersion, static_cast<std::uint8_t>(reply), 0, kIpv4, 0, 0, 0, 0, 0, 0};
}

asio::awaitable<Status> send_reply(tcp::socket& socket, Reply reply) {
    // Held in the coroutine frame until the write completes, because asio::buffer only points at
    // it.
    const auto bytes = reply_bytes(reply);
    co_return co_await write_all(socket, asio::buffer(bytes));
}

asio::awaitable<Result<Destination>> read_request(tcp::socket& socket) {
    std::array<std::uint8_t, 2> greeting{};  // VER NMETHODS
    if (auto read = co_await read_exactly(socket, asio::buffer(greeting)); !read)
        co_return std::unexpected(read.error());
    if (greeting[0] != kVersion) co_return fail(i18n::tr("поддерживается только SOCKS5"));
    // NMETHODS is one byte, so 255 slots hold the longest list and first() stays within the array.
    std::array<std::uint8_t, 255> methods{};
    const auto offered = std::span(methods).first(greeting[1]);
    if (auto read = co_await read_exactly(socket, asio::buffer(offered.data(), offered.size())); !read)
        co_return std::unexpected(read.error());

    const bool acceptable = std::ranges::find(offered, kNoAuthentication) != offered.end();
    // The answer is written in both cases: the client is sent 0xFF before the error ends the
    // exchange.
    const std::array<std::uint8_t, 2> choice{kVersion, acceptable ? kNoAuthentication : kNoAcceptableMethod};
    if (auto sent = co_await write_all(socket, asio::buffer(choice)); !sent) co_return std::unexpected(sent.error());
    if (!acceptable) co_return fail(i18n::tr("клиент SOCKS требует аутентификацию"));

    std::array<std::uint8_t, 4> head{};  // VER CMD RSV ATYP
    if (auto read = co_await read_exactly(socket, asio::buffer(head)); !read) co_return std::unexpected(read.error());
    if (head[0] != kVersion) co_return fail(i18n::tr("неверный запрос SOCKS"));
    // Refused before the address is read, so the rest of such a request stays unread in the
    // socket.
    if (head[1] != kConnect) {
        co_return std::unexpected(
            co_await refuse(socket, Reply::CommandNotSupported, i18n::tr("поддерживается только CONNECT")));
    }

    Destination destination;
    switch (head[3]) {
        case kIpv4:
        case kIpv6: {
            auto address = co_await read_address(socket, head[3] == kIpv4 ? 4 : 16);
            if (!address) co_return std::unexpected(address.error());
            destination.host = std::move(*address);
            break;
        }
        case kDomainName: {
            auto name = co_await read_name(socket);
            if (!name) co_return std::unexpected(name.error());
            destination.host = std::move(*name);
            break;
        }
        default: {
            // Made before the await: g++ 12 cannot keep an initializer list across one.
            auto reason = i18n::tr("неизвестный тип адреса SOCKS: {t}", {{"t", std::to_string(head[3])}});
            co_return std::unexpected(co_await refuse(socket, Reply::AddressTypeNotSupported, std::move(reason)));
        }
    }

    std::array<std::uint8_t, 2> port{};
    if (auto read = co_await read_exactly(socket, asio::buffer(port)); !read) co_return std::unexpected(read.error());
    // Big-endian; the bytes widen to int before the shift, so 0x01 0xBB gives 256 + 187 = 443.
    destination.port = static_cast<std::uint16_t>(port[0] << 8 | port[1]);
    co_return destination;
}

}  // namespace skelvane::forward::socks5
