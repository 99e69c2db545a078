/*
 * Turns a host profile into a live SSH session through a chain of coroutines in which the first
 * failure ends the run with an error. TCP connect runs on the caller's executor under the connect
 * timeout; the later stages have no deadline here. The raw descriptor then passes to a Connection,
 * and the rest runs on that connection's strand in a fixed order: key exchange, host-key check,
 * user authentication, pump start. The ClientHandler travels along the whole way, because a
 * rejection recorded in it replaces the library's own error text.
 */
#include "ssh/connect.hpp"

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cctype>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "ssh/auth.hpp"
#include "ssh/connection.hpp"
#include "ssh/forwarded_channels.hpp"
#include "ssh/host_key_check.hpp"

namespace skelvane::ssh {
namespace {

using namespace asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

asio::awaitable<std::error_code> resolve_and_connect(tcp::socket& socket, std::string host, std::uint16_t port) {
    tcp::resolver resolver(socket.get_executor());
    auto [resolve_error, endpoints] =
        co_await resolver.async_resolve(host, std::to_string(port), asio::experimental::as_tuple(asio::use_awaitable));
    if (resolve_error) co_return resolve_error;
    // Tries the resolved endpoints in turn until one accepts; if none does, the error is that of
    // the last attempt.
    auto [connect_error, endpoint] =
        co_await asio::async_connect(socket, endpoints, asio::experimental::as_tuple(asio::use_awaitable));
    co_return connect_error;
}

// Name resolution and TCP connect, together limited by `timeout`.
asio::awaitable<Result<tcp::socket>> tcp_connect(std::string host, std::uint16_t port,
                                                 std::chrono::milliseconds timeout, const std::string& target) {
    auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    asio::steady_timer deadline(executor, timeout);
    // Whichever side finishes first cancels the other, and the expression completes only after
    // both have ended, so the reference to the local `socket` stays valid. Errors come back as
    // values, not exceptions, so a failed lookup ends the race at once instead of running out the
    // timer.
    auto outcome = co_await (resolve_and_connect(socket, std::move(host), port) ||
                             deadline.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    if (outcome.index() == 1)
        co_return fail(i18n::tr("Превышено время ожидания подключения к {target}", {{"target", target}}));
    if (auto error = std::get<0>(outcome))
        co_return fail(
            i18n::tr("Не удалось подключиться к {target}: {e}", {{"target", target}, {"e", error.message()}}));
    // A connection without this option still works, so failure to set it is not reported.
    std::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    co_return std::move(socket);
}

// What libssh says when the server ends the connection during the handshake
// ("Socket error: disconnected", "Received SSH_MSG_DISCONNECT: ...",
// "Socket error: Connection reset by peer").
bool server_disconnected(std::string text) {
    // The `unsigned char` parameter matters: `std::tolower` is undefined for negative values,
    // which plain `char` can hold for non-ASCII text.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("disconnect") != std::string::npos || text.find("reset by peer") != std::string::npos;
}

Error handshake_error(ClientHandler& handler, const std::string& target, Error library_error) {
    // A recorded rejection is more precise than libssh's text, so it goes first and gets no
    // handshake context.
    if (auto rejected = handler.rejection->take()) return Error(std::move(*rejected));
    if (server_disconnected(library_error.render())) {
        return std::move(library_error)
            .context(i18n::tr("Ошибка SSH-рукопожатия с {target} — сервер закрыл соединение (возможна временная "
                              "блокировка после неудачных попыток входа, попробуйте через минуту)",
                              {{"target", target}}));
    }
    return std::move(library_error).context(i18n::tr("Ошибка SSH-рукопожатия с {target}", {{"target", target}}));
}

// On the connection's strand: handshake, host key, authentication.
asio::awaitable<Result<std::shared_ptr<SshSession>>> handshake_and_authenticate(
    std::shared_ptr<Connection> connection, ClientHandler handler, config::HostProfile profile, ConnectOptions options,
    std::shared_ptr<secrets::SecretStore> secrets, PromptSender prompts, std::string target) {
    Connection& c = *connection;
    // The error argument is built before this body runs, so `last_error()` is read while the
    // session is still open. The empty reason leaves any stored loss reason untouched.
    auto failed = [&](Error error) {
        c.close_now({}, false);
        return std::unexpected(std::move(error));
    };

    int rc = co_await c.step([&] { return ssh_connect(c.raw()); }, SSH_AGAIN);
    if (rc != SSH_OK) co_return failed(handshake_error(handler, target, Error(c.last_error())));
    c.start_keepalives(options.keepalive_interval);

    ssh_key raw_key = nullptr;
    if (ssh_get_server_publickey(c.raw(), &raw_key) != SSH_OK)
        co_return failed(handshake_error(handler, target, Error(c.last_error())));
    SshKey server_key(raw_key);
    auto key = public_key_of(server_key.get());
    if (!key) co_return failed(handshake_error(handler, target, key.error()));
    // Three outcomes: an error, false for a key that was not accepted, and true. Only true goes on
    // to authentication, so no credentials are sent before it.
    auto trusted = co_await check_server_key(handler, std::move(*key));
    if (!trusted) co_return failed(handshake_error(handler, target, trusted.error()));
    if (!*trusted) co_return failed(handshake_error(handler, target, Error(c.last_error())));
    // Must precede the pump: until a key is kept, the comparison after each poll reports no
    // change.
    c.keep_host_key(std::move(server_key));

    auto authenticated = co_await authenticate_user(c, profile, *secrets, prompts);
    if (!authenticated) co_return failed(authenticated.error());

    // The handler (and with it a prompt sender) stays with the connection
    // until it closes.
    c.start_pump([&c, handler, refused = RefusedChannels{}](ssh_message request) mutable {
        // `c` is captured by reference because the connection stores this closure; a shared
        // pointer would make it own itself. `refused` lives in the closure and so carries over
        // between requests.
        open_forwarded_channel(c, handler, refused, request);
    });
    co_return std::make_shared<SshSession>(connection, handler.remote_forwards);
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<SshSession>>> establish_session(config::HostProfile profile,
                                                                       ConnectOptions options,
                                                                       std::shared_ptr<secrets::SecretStore> secrets,
                                                                       PromptSender prompts) {
    // The trimmed host serves lookup, host-key check and messages alike: host "box" with port 2222
    // gives the target "box:2222".
    const std::string host(trim_white_space(profile.host));
    const std::string target = host + ":" + std::to_string(profile.port);
    ClientHandler handler{host, options.known_hosts, prompts};
    handler.port = profile.port;

    auto socket = co_await tcp_connect(host, profile.port, options.connect_timeout, target);
    if (!socket) co_return std::unexpected(socket.error());
    auto executor = co_await asio::this_coro::executor;
    // `release()` ends Asio's ownership of the descriptor; `create` owns it from here and closes
    // it on failure too.
    auto connection = Connection::create(executor, socket->release(), host, profile.port, options.known_hosts);
    if (!connection) co_return std::unexpected(handshake_error(handler, target, connection.error()));

    // Argument evaluation order is unspecified, so the strand's pointer is copied before
    // `*connection` is moved from below.
    auto on = *connection;
    co_return co_await on_strand(
        std::move(on), handshake_and_authenticate(std::move(*connection), std::move(handler), std::move(profile),
                                                  std::move(options), std::move(secrets), std::move(prompts), target));
}

}  // namespace skelvane::ssh
