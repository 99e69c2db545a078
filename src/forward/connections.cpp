/*
 * Carries single forwarded connections from start to end. An accepted socket gets its destination
 * from the spec or the SOCKS5 exchange, then a channel through the session, and is pumped until
 * both directions are done; a channel coming from the server is pumped to a newly connected socket
 * instead. The inner join functions return a Status, and the outer tasks record a failure, hold
 * the open count and close their end. Shared pointers taken by value keep the session and counters
 * alive for the whole task.
 */
#include "forward/connections.hpp"

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/text.hpp"
#include "forward/pump.hpp"
#include "forward/socks5.hpp"
#include "i18n/i18n.hpp"
#include "ssh/exec.hpp"

namespace skelvane::forward {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

std::string address_text(std::string_view host, std::uint16_t port) {
    return std::string(host) + ":" + std::to_string(port);
}

// The SOCKS5 exchange, within the handshake time limit when there is one.
asio::awaitable<Result<socks5::Destination>> read_socks_request(tcp::socket& socket, const ConnectionLimits& limits) {
    if (!limits.handshake_timeout) co_return co_await socks5::read_request(socket);
    asio::steady_timer deadline(socket.get_executor(), *limits.handshake_timeout);
    // Waits for the first of the two and cancels the other. Index 0 is the request, whose Result
    // may itself hold a failure; index 1 is the timer. With kTuple the cancelled wait returns an
    // error code instead of throwing.
    auto outcome = co_await (socks5::read_request(socket) || deadline.async_wait(kTuple));
    if (outcome.index() == 0) co_return std::move(std::get<0>(outcome));
    // Whole seconds, rounded down: a limit of 1500 ms would be reported as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*limits.handshake_timeout).count();
    co_return fail(i18n::tr("клиент SOCKS не завершил рукопожатие за {secs} с", {{"secs", std::to_string(seconds)}}));
}

asio::awaitable<Status> join_local_connection(tcp::socket& socket, const tcp::endpoint& peer,
                                              const config::PortForward& spec, ssh::SshSession& session,
                                              ForwardStats& stats, const ConnectionLimits& limits) {
    std::error_code ignored;
    // Small writes go out at once instead of waiting to be merged. The connection works without
    // the option, so a failure to set it is ignored.
    socket.set_option(tcp::no_delay(true), ignored);
    const bool socks = spec.kind == config::ForwardKind::Dynamic;
    // For a SOCKS5 forward these values only fill the variable until the client's request replaces
    // them.
    socks5::Destination destination{std::string(trim_white_space(spec.dest_host)), spec.dest_port};
    if (socks) {
        auto requested = co_await read_socks_request(socket, limits);
        if (!requested) co_return std::unexpected(requested.error());
        destination = std::move(*requested);
    }
    auto channel = co_await ssh::open_direct_tcpip(session, destination.host, destination.port, peer);
    if (!channel) {
        // Whatever the cause, the client is told ConnectionRefused before its socket closes. The
        // outcome of this reply is dropped, so the channel's own error stays the result.
        if (socks) (void)co_await socks5::send_reply(socket, socks5::Reply::ConnectionRefused);
        co_return std::unexpected(channel.error());
    }
    if (socks) {
        // Sent only once the channel is open, and before the pump starts, so that the reply comes
        // ahead of any byte from the destination.
        if (auto sent = co_await socks5::send_reply(socket, socks5::Reply::Succeeded); !sent) co_return sent;
    }
    co_return co_await pump_bidirectional(socket, *channel, stats);
}

// Resolves host:port and connects to the first address that answers.
asio::awaitable<Result<tcp::socket>> connect_to(const std::string& host, std::uint16_t port) {
    // This is the strand the task was spawned on; building the socket on it meets the pump's
    // demand that it run on the socket's executor.
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolve_error, endpoints] = co_await resolver.async_resolve(host, std::to_string(port), kTuple);
    if (resolve_error) co_return fail(resolve_error.message());
    if (endpoints.empty()) co_return fail("could not resolve to any address");
    tcp::socket socket(executor);
    // Tries the addresses in order; if all fail, the error is that of the last attempt.
    auto [connect_error, endpoint] = co_await asio::async_connect(socket, endpoints, kTuple);
    if (connect_error) co_return fail(connect_error.message());
    co_return std::move(socket);
}

asio::awaitable<Status> join_forwarded_channel(const std::string& host, std::uint16_t port, ssh::Channel& channel,
                                               ForwardStats& stats) {
    auto socket = co_await connect_to(host, port);
    if (!socket) {
        // connect_to returns only the bare reason, so the address is added here for the recorded
        // text.
        co_return std::unexpected(
            std::move(socket.error())
                .context(i18n::tr("не удалось подключиться к {addr}", {{"addr", address_text(host, port)}})));
    }
    co_return co_await pump_bidirectional(*socket, channel, stats);
}

}  // namespace

asio::awaitable<void> serve_local_connection(tcp::socket socket, tcp::endpoint peer, config::PortForward spec,
                                             std::shared_ptr<ssh::SshSession> session,
                                             std::shared_ptr<ForwardStats> stats, ConnectionLimits limits) {
    // Declared before the work and destroyed after the socket is closed, so the connection counts
    // as open until then, on failure too. It refers to the object held by the stats parameter,
    // which outlives it.
    OpenConnection open(*stats);
    auto served = co_await join_local_connection(socket, peer, spec, *session, *stats, limits);
    if (!served) stats->record_error(served.error().render());
    std::error_code ignored;
    socket.close(ignored);
}

asio::awaitable<void> forward_connect_task(std::string host, std::uint16_t port, std::shared_ptr<ForwardStats> stats,
                                           ssh::Channel channel) {
    OpenConnection open(*stats);
    auto joined = co_await join_forwarded_channel(host, port, channel, *stats);
    if (!joined) stats->record_error(joined.error().render());
    // Also reached when the connect failed, where no pump has run that could have closed the
    // channel.
    co_await channel.close();
}

ssh::RemoteForwardFn remote_forward_callback(asio::any_io_executor executor, std::string host, std::uint16_t port,
                                             std::shared_ptr<ForwardStats> stats) {
    return std::make_shared<const std::function<void(ssh::Channel, std::string, std::uint32_t)>>(
        [executor = std::move(executor), host = std::move(host), port, stats = std::move(stats)](
            ssh::Channel channel, std::string, std::uint32_t) {
            // Host and stats are copied because the callback may run again for the next channel,
            // while the channel is moved into its one task. The task owns its arguments and does
            // not depend on the callback staying alive.
            asio::co_spawn(asio::make_strand(executor), forward_connect_task(host, port, stats, std::move(channel)),
                           asio::detached);
        });
}

}  // namespace skelvane::forward
