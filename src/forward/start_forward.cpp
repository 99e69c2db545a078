/*
 * Starts one port forward and hands back a RunningForward for it. start_forward validates the
 * spec, creates the statistics object and branches: a remote forward asks the server to listen and
 * then registers a callback under the settled port, while any other kind binds a local acceptor
 * and gives it to an AcceptLoop. The same ForwardStats is shared by the handle and by the code
 * serving connections. Nothing is bound or requested until validation passes, and a failed step
 * returns its error without a handle.
 */
#include "forward/start_forward.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "config/labels.hpp"
#include "core/text.hpp"
#include "forward/connections.hpp"
#include "forward/exposure.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::forward {
namespace {

using asio::ip::tcp;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

// A listening acceptor on the first resolved address that binds; the error
// of the last try when none does.
asio::awaitable<Result<tcp::acceptor>> bind_listener(AcceptLoop::Strand strand, const std::string& host,
                                                     std::uint16_t port) {
    tcp::resolver resolver(strand);
    auto [resolve_error, endpoints] =
        co_await resolver.async_resolve(host, std::to_string(port), tcp::resolver::passive, kTuple);
    if (resolve_error) co_return fail(resolve_error.message());
    // Stands as the result when the resolver succeeds with an empty list.
    Result<tcp::acceptor> outcome = fail("could not resolve to any address");
    for (const auto& entry : endpoints) {
        tcp::acceptor acceptor(strand);
        std::error_code ec;
        acceptor.open(entry.endpoint().protocol(), ec);
        // Each step runs only if the previous ones succeeded, so ec keeps the first failure of
        // this address.
        if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor.bind(entry.endpoint(), ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) co_return std::move(acceptor);
        outcome = fail(ec.message());
    }
    co_return outcome;
}

asio::awaitable<Result<std::shared_ptr<RunningForward>>> start_listener(std::shared_ptr<ssh::SshSession> session,
                                                                        config::PortForward spec,
                                                                        std::shared_ptr<ForwardStats> stats,
                                                                        ConnectionLimits exposed) {
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto acceptor = co_await bind_listener(strand, std::string(trim_white_space(spec.bind_host)), spec.bind_port);
    if (!acceptor) {
        const auto addr = spec.bind_host + ":" + std::to_string(spec.bind_port);
        co_return std::unexpected(
            std::move(acceptor.error()).context(i18n::tr("не удалось занять {addr}", {{"addr", addr}})));
    }
    std::error_code ec;
    // The limits depend on the address really bound, since the host in the spec may be a name.
    const auto bound = acceptor->local_endpoint(ec);
    if (ec) co_return fail(ec.message());
    const auto limits = limits_for(bound.address(), exposed);
    // The closure owns copies of the spec and both shared pointers, so session and statistics
    // outlive this coroutine for as long as the loop holds it.
    AcceptLoop::Serve serve = [spec, session, stats, limits](tcp::socket socket, tcp::endpoint peer) {
        return serve_local_connection(std::move(socket), peer, spec, session, stats, limits);
    };
    auto listener = AcceptLoop::start(strand, std::move(*acceptor), std::move(serve), stats, limits.max_open);
    co_return std::make_shared<RunningForward>(std::move(stats), std::move(listener));
}

asio::awaitable<Result<std::shared_ptr<RunningForward>>> start_remote(std::shared_ptr<ssh::SshSession> session,
                                                                      config::PortForward spec,
                                                                      std::shared_ptr<ForwardStats> stats) {
    auto executor = co_await asio::this_coro::executor;
    auto callback =
        remote_forward_callback(executor, std::string(trim_white_space(spec.dest_host)), spec.dest_port, stats);
    std::string address(trim_white_space(spec.bind_host));
    auto granted = co_await session->request_remote_forward(address, spec.bind_port);
    if (!granted) {
        co_return fail(i18n::tr(
            "сервер отказал в пробросе порта {address}:{port}: {e}",
            {{"address", address}, {"port", std::to_string(spec.bind_port)}, {"e", granted.error().render()}}));
    }
    // A granted port of 0 means the requested one stands: asking for 8080 and getting 0 registers
    // 8080, while asking for 0 and getting 40001 registers 40001.
    const std::uint32_t port = *granted != 0 ? *granted : spec.bind_port;
    // The routing entry can be made only now, as its key is the port just settled. It must precede
    // the line below, which moves session and callback away.
    session->remote_forwards().insert(port, callback);
    RemoteBinding binding{std::move(address), port, std::move(session), std::move(callback)};
    co_return std::make_shared<RunningForward>(std::move(stats), std::move(binding), executor);
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<RunningForward>>> start_forward(std::shared_ptr<ssh::SshSession> session,
                                                                       config::PortForward spec,
                                                                       ConnectionLimits exposed) {
    if (auto problem = config::validate_forward(spec)) co_return fail(std::move(*problem));
    auto stats = std::make_shared<ForwardStats>();
    if (spec.kind == config::ForwardKind::Remote)
        co_return co_await start_remote(std::move(session), std::move(spec), std::move(stats));
    co_return co_await start_listener(std::move(session), std::move(spec), std::move(stats), exposed);
}

}  // namespace skelvane::forward
