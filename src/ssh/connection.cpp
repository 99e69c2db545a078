#include "ssh/connection.hpp"

#include <libssh/server.h>

#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "core/log.hpp"
#include "i18n/i18n.hpp"
#include "platform/files.hpp"
#include "ssh/channel.hpp"

namespace skelvane::ssh {
namespace {

// A keepalive whose answer libssh lets us see: cancelling a forward that
// does not exist. The server always replies (with a failure).
constexpr const char* kKeepaliveAddress = "keepalive.invalid";
constexpr int kKeepalivePort = 1;

// A forward to any port tries ports of the dynamic range (RFC 6335).
constexpr std::uint32_t kFirstDynamicPort = 49152;
constexpr int kAnyPortAttempts = 8;

// Polls per readiness of the socket, 4 KiB read each.
constexpr int kPollRounds = 64;

constexpr std::uint64_t kRekeyBytes = 1024ull * 1024 * 1024;
constexpr std::uint32_t kRekeySeconds = 3600;

int on_message(ssh_session, ssh_message message, void* userdata);

}  // namespace

std::string libssh_error(ssh_session session) {
    const char* text = ssh_get_error(session);
    return text && *text ? text : "unknown SSH error";
}

Result<std::shared_ptr<Connection>> Connection::create(asio::any_io_executor executor, int socket_fd,
                                                       const std::string& host, std::uint16_t port,
                                                       const std::filesystem::path& known_hosts) {
    // Until libssh owns the socket, closing it is ours to do.
    platform::UniqueFd socket(socket_fd);
    auto wait_fd = platform::duplicate_fd(socket_fd);
    if (!wait_fd) return std::unexpected(std::move(wait_fd.error()));
    std::shared_ptr<Connection> connection(new Connection(std::move(executor), std::move(*wait_fd)));
    // Not yet shared with any other task: set up here, off the strand.
    ssh_session s = connection->session_.get();
    if (!s) return fail("ssh_new failed");
    unsigned int port_value = port;
    int nodelay = 1;
    bool process_config = false;
    std::uint64_t rekey_bytes = kRekeyBytes;
    std::uint32_t rekey_seconds = kRekeySeconds;
    const std::string known_hosts_text = known_hosts.string();
    if (ssh_options_set(s, SSH_OPTIONS_FD, &socket_fd) < 0) return fail(libssh_error(s));
    socket.release();  // libssh closes it with the session
    if (ssh_options_set(s, SSH_OPTIONS_HOST, host.c_str()) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_PORT, &port_value) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &process_config) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_NODELAY, &nodelay) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_REKEY_DATA, &rekey_bytes) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_REKEY_TIME, &rekey_seconds) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, known_hosts_text.c_str()) < 0 ||
        ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, known_hosts_text.c_str()) < 0) {
        return fail(libssh_error(s));
    }
    ssh_set_blocking(s, 0);
    return connection;
}

Connection::Connection(asio::any_io_executor executor, platform::UniqueFd wait_fd)
    : strand_(asio::make_strand(std::move(executor))),
      session_(ssh_new()),
      socket_(strand_, wait_fd.release()),
      keepalive_timer_(strand_),
      port_picker_(std::random_device{}()) {}

Connection::~Connection() {
    // The session frees its channels; no core may point at them afterwards.
    for (auto& weak : channels_) {
        if (auto core = weak.lock()) core->channel = nullptr;
    }
    if (event_ && session_) ssh_event_remove_session(event_.get(), session_.get());
    event_.reset();
    session_.reset();
}

std::string Connection::last_error() const {
    if (!lost_reason_.empty()) return lost_reason_;
    return libssh_error(session_.get());
}

asio::awaitable<bool> Connection::next_progress() {
    if (closed_) co_return false;
    if (pumping_) {
        co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
            [this](auto handler) {
                progress_waiters_.emplace_back();
                progress_waiters_.back().park(std::move(handler));
            },
            asio::use_awaitable);
    }
    // Before the pump runs, the step itself reads and writes: wait for the
    // direction it needs.
    const bool writing = ssh_get_poll_flags(raw()) & SSH_WRITE_PENDING;
    auto [ec] = co_await socket_.async_wait(
        writing ? asio::posix::stream_descriptor::wait_write : asio::posix::stream_descriptor::wait_read,
        asio::experimental::as_tuple(asio::use_awaitable));
    co_return !ec && !closed_;
}

void Connection::wake_progress(bool alive) {
    for (auto& waiter : std::exchange(progress_waiters_, {})) {
        if (auto resume = waiter.take()) resume(alive);
    }
}

void Connection::flush_soon() {
    if (closed_ || !pumping_ || flushing_) return;
    if (!(ssh_get_poll_flags(raw()) & SSH_WRITE_PENDING)) return;
    flushing_ = true;
    socket_.async_wait(asio::posix::stream_descriptor::wait_write,
                       asio::bind_executor(strand_, [self = shared_from_this()](std::error_code ec) {
                           self->flushing_ = false;
                           if (!ec) self->poll_once();
                       }));
}

void Connection::poll_once() {
    if (closed_) return;
    // libssh reads at most 4 KiB per poll: while more has arrived, poll again
    // before going back to the reactor, a bounded number of times so the
    // strand's other work still runs.
    int rc = SSH_OK;
    for (int round = 0; round < kPollRounds && rc == SSH_OK && !closed_; ++round)
        rc = ssh_event_dopoll(event_.get(), 0);
    if (closed_) return;  // a callback may have ended the connection
    if (rc == SSH_ERROR || (ssh_get_status(raw()) & (SSH_CLOSED | SSH_CLOSED_ERROR))) {
        close_now(libssh_error(raw()), false);
        return;
    }
    // libssh checks a re-key's signature but not whose key made it.
    if (host_key_changed()) {
        log::ssh()->warn("the server's host key changed at a key re-exchange, dropping the connection");
        close_now(i18n::tr("Ключ сервера изменился при повторном обмене ключами"), true);
        return;
    }
    wake_progress(true);
    flush_soon();
}

bool Connection::host_key_changed() const {
    if (!accepted_host_key_) return false;
    ssh_key current = nullptr;
    if (ssh_get_server_publickey(raw(), &current) != SSH_OK || !current) return false;
    SshKey owned(current);
    return ssh_key_cmp(owned.get(), accepted_host_key_.get(), SSH_KEY_CMP_PUBLIC) != 0;
}

asio::awaitable<void> Connection::pump() {
    auto self = shared_from_this();
    while (!closed_) {
        auto [ec] = co_await socket_.async_wait(asio::posix::stream_descriptor::wait_read,
                                                asio::experimental::as_tuple(asio::use_awaitable));
        if (ec) break;
        poll_once();
    }
}

void Connection::start_keepalives(std::optional<std::chrono::milliseconds> interval) {
    if (closed_ || !interval || interval->count() <= 0) return;
    asio::co_spawn(strand_, keepalive_loop(*interval), asio::detached);
}

void Connection::start_pump(ChannelOpenHandler on_forwarded_channel) {
    if (closed_) return;
    on_forwarded_channel_ = std::move(on_forwarded_channel);
    ssh_set_message_callback(raw(), on_message, this);
    event_.reset(ssh_event_new());
    if (!event_ || ssh_event_add_session(event_.get(), raw()) != SSH_OK) {
        close_now("cannot watch the SSH session", false);
        return;
    }
    pumping_ = true;
    asio::co_spawn(strand_, pump(), asio::detached);
    flush_soon();
}

// Before the pump runs (the handshake is done, authentication under way,
// perhaps waiting for the user), each interval sends SSH_MSG_IGNORE: global
// requests belong to the authenticated connection, and nothing reads their
// replies yet. Afterwards every interval a keepalive joins the global
// requests unless one is still waiting. An interval that ends while any
// global request is in flight unanswered counts as missed; a reply to any of
// them resets the count.
asio::awaitable<void> Connection::keepalive_loop(std::chrono::milliseconds interval) {
    auto self = shared_from_this();
    while (!closed_) {
        keepalive_timer_.expires_after(interval);
        auto [ec] = co_await keepalive_timer_.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (ec || closed_) co_return;
        if (!pumping_) {
            ssh_send_ignore(raw(), "");
            continue;
        }
        if (global_in_flight_ && ++keepalive_missed_ >= kKeepaliveMaxUnanswered) {
            log::ssh()->warn("keepalive: no answer from the server, dropping the connection");
            close_now("Keepalive timeout: the server stopped answering", false);
            co_return;
        }
        if (keepalive_queued_) continue;
        keepalive_queued_ = true;
        asio::co_spawn(
            strand_,
            [](std::shared_ptr<Connection> c) -> asio::awaitable<void> {
                std::string no_address;
                co_await c->global_request(GlobalRequest::Keepalive, std::move(no_address), 0);
                c->keepalive_queued_ = false;
            }(self),
            asio::detached);
    }
}

asio::awaitable<Result<std::uint32_t>> Connection::global_request(GlobalRequest kind, std::string address,
                                                                  std::uint32_t port) {
    if (closed_) co_return fail(last_error());
    auto [done, result] = runtime::make_oneshot<Result<std::uint32_t>>();
    global_requests_.push_back({kind, std::move(address), port, std::move(done)});
    if (!global_running_) {
        global_running_ = true;
        asio::co_spawn(strand_, run_global_requests(), asio::detached);
    }
    auto answer = co_await result.receive();
    if (!answer) co_return fail(last_error());
    co_return std::move(*answer);
}

// libssh has one slot for the reply of a global request: a second request
// sent while one is pending takes over its reply. So they go one at a time.
asio::awaitable<void> Connection::run_global_requests() {
    auto self = shared_from_this();
    while (!global_requests_.empty()) {
        PendingRequest request = std::move(global_requests_.front());
        global_requests_.pop_front();
        global_in_flight_ = true;
        Result<std::uint32_t> outcome = request.port;
        if (request.kind == GlobalRequest::ListenForward && request.port == 0) {
            outcome = co_await listen_on_any_port(request.address);
        } else {
            int rc = co_await send_global_request(request.kind, request.address, request.port);
            // A keepalive is refused by design; only a lost connection fails it.
            const bool refusal_expected = request.kind == GlobalRequest::Keepalive;
            outcome = refusal_expected && refused(rc) ? request.port : global_outcome(rc, request.port);
        }
        global_in_flight_ = false;
        keepalive_missed_ = 0;
        std::move(request.done).send(std::move(outcome));
    }
    global_running_ = false;
}

asio::awaitable<int> Connection::send_global_request(GlobalRequest kind, const std::string& address,
                                                     std::uint32_t port) {
    co_return co_await step(
        [&] {
            switch (kind) {
                case GlobalRequest::ListenForward:
                    return ssh_channel_listen_forward(raw(), address.c_str(), static_cast<int>(port), nullptr);
                case GlobalRequest::CancelForward:
                    return ssh_channel_cancel_forward(raw(), address.c_str(), static_cast<int>(port));
                case GlobalRequest::Keepalive:
                    return ssh_channel_cancel_forward(raw(), kKeepaliveAddress, kKeepalivePort);
            }
            return SSH_ERROR;
        },
        SSH_AGAIN);
}

bool Connection::refused(int rc) const {
    return rc != SSH_OK && !closed_ && ssh_get_error_code(raw()) == SSH_REQUEST_DENIED;
}

Result<std::uint32_t> Connection::global_outcome(int rc, std::uint32_t port) const {
    if (rc == SSH_OK && !closed_) return port;
    if (refused(rc)) return fail(libssh_error(raw()));
    return fail(last_error());
}

// libssh 0.10 keeps no copy of the reply to "tcpip-forward": asked for the
// port a request for port 0 was bound to, it reads it from whatever it
// decoded last, which under traffic is the header of the next packet. So
// "any port" is asked for as specific free-looking ports, one after another,
// until the server grants one; a refusal of every try gives the last refusal.
asio::awaitable<Result<std::uint32_t>> Connection::listen_on_any_port(const std::string& address) {
    std::uniform_int_distribution<std::uint32_t> dynamic_ports(kFirstDynamicPort, 65535);
    Result<std::uint32_t> outcome = fail(last_error());
    for (int attempt = 0; attempt < kAnyPortAttempts && !closed_; ++attempt) {
        const auto port = dynamic_ports(port_picker_);
        const int rc = co_await send_global_request(GlobalRequest::ListenForward, address, port);
        outcome = global_outcome(rc, port);
        if (!refused(rc)) break;
    }
    co_return outcome;
}

bool Connection::on_channel_open(ssh_message message) {
    if (ssh_message_type(message) != SSH_REQUEST_CHANNEL_OPEN ||
        ssh_message_subtype(message) != SSH_CHANNEL_FORWARDED_TCPIP || !on_forwarded_channel_)
        return false;
    on_forwarded_channel_(message);
    return true;
}

void Connection::close(std::string reason, bool polite) {
    asio::post(strand_, [self = shared_from_this(), reason = std::move(reason), polite]() mutable {
        self->close_now(std::move(reason), polite);
    });
}

void Connection::close_now(std::string reason, bool polite) {
    if (closed_) return;
    if (!reason.empty()) lost_reason_ = std::move(reason);
    // The session's channels die with it; cores keep only what they queued.
    for (auto& weak : channels_) {
        if (auto core = weak.lock()) core->channel = nullptr;
    }
    if (polite)
        ssh_disconnect(raw());
    else
        ssh_silent_disconnect(raw());
    closed_ = true;
    closed_flag_ = true;
    std::error_code ignored;
    keepalive_timer_.cancel();
    socket_.cancel(ignored);
    socket_.close(ignored);
    for (auto& weak : channels_) {
        if (auto core = weak.lock()) core->end();
    }
    for (auto& request : std::exchange(global_requests_, {})) std::move(request.done).send(fail(last_error()));
    // The handler holds the connection's prompt sender: dropping it lets the
    // prompt relay end with the connection.
    on_forwarded_channel_ = nullptr;
    wake_progress(false);
}

namespace {

int on_message(ssh_session, ssh_message message, void* userdata) {
    // 0: handled here; 1: libssh gives its default answer (a refusal).
    return static_cast<Connection*>(userdata)->on_channel_open(message) ? 0 : 1;
}

}  // namespace

}  // namespace skelvane::ssh
