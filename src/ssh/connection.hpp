#pragma once
// One SSH connection as an actor: a libssh session owned by one strand.
// Every libssh call for the session runs on that strand. libssh works
// non-blocking over the TCP socket that Asio connected; the strand waits on
// a duplicate of the socket's descriptor and calls libssh again on readiness:
//  - during the handshake and authentication each step is simply re-called
//    until it stops answering "again";
//  - once authenticated, a pump runs ssh_event_dopoll on every readiness so
//    that channel callbacks fire, then wakes the steps waiting for progress
//    (channel opens and requests, writes waiting for window, global requests).
// Output that libssh could not hand to the kernel yet is flushed when the
// socket becomes writable.
#include <libssh/libssh.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "platform/files.hpp"
#include "runtime/channels.hpp"
#include "ssh/ssh_key.hpp"

namespace skelvane::ssh {

struct ChannelCore;

struct SessionFree {
    void operator()(ssh_session s) const noexcept { ssh_free(s); }
};
using SessionHandle = std::unique_ptr<std::remove_pointer_t<ssh_session>, SessionFree>;

struct EventFree {
    void operator()(ssh_event e) const noexcept { ssh_event_free(e); }
};
using EventHandle = std::unique_ptr<std::remove_pointer_t<ssh_event>, EventFree>;

// Keepalives not answered in a row before the connection is dropped.
inline constexpr int kKeepaliveMaxUnanswered = 3;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Strand = asio::strand<asio::any_io_executor>;

    // Takes over `socket_fd`, a connected TCP socket, and prepares a
    // non-blocking libssh session on it (not yet connected). `host` and
    // `port` only name the peer for libssh; libssh orders its host-key
    // algorithms by what `known_hosts` records (and reads no other file).
    static Result<std::shared_ptr<Connection>> create(asio::any_io_executor executor, int socket_fd,
                                                      const std::string& host, std::uint16_t port,
                                                      const std::filesystem::path& known_hosts);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Strand& strand() const { return strand_; }

    // ---- on the strand only ----
    // libssh's session. Debug builds check that the caller runs on the strand:
    // a libssh session is not thread-safe.
    ssh_session raw() const {
        assert(strand_.running_in_this_thread() && "libssh is touched only on its connection's strand");
        return session_.get();
    }
    // libssh's text for the last failure, or why the connection was lost.
    std::string last_error() const;

    // Re-calls `call` after each bit of progress until it returns something
    // other than `again`. When the connection is lost meanwhile, `call` is
    // not made again and `lost` is returned.
    template <class F>
    asio::awaitable<int> step(F call, int again, int lost = SSH_ERROR) {
        for (;;) {
            if (closed_) co_return lost;
            int rc = call();
            flush_soon();
            if (rc != again) co_return rc;
            if (!co_await next_progress()) co_return lost;
        }
    }

    // Completes after the next readiness was handled; false once the
    // connection is lost.
    asio::awaitable<bool> next_progress();
    // Once the pump runs: when libssh holds output the kernel did not take
    // (the socket would block), waits for writability and polls again until
    // it is sent. Every call that may queue output must end with it, or the
    // output waits for the next incoming packet, which may never come.
    void flush_soon();

    // Key exchange done: keepalives every `interval` from now on (none when
    // empty), so the connection stays alive while the user answers the
    // host-key or password prompts. Until the pump runs they are SSH_MSG_IGNORE,
    // which needs no answer; then counted global requests (see keepalive_loop).
    void start_keepalives(std::optional<std::chrono::milliseconds> interval);

    // The host key the user trusted at connect. After every later key
    // exchange the server's key is compared with it; another key ends the
    // connection.
    void keep_host_key(SshKey key) { accepted_host_key_ = std::move(key); }

    // Authentication done: start the pump and the forwarded-channel handler.
    using ChannelOpenHandler = std::function<void(ssh_message)>;
    void start_pump(ChannelOpenHandler on_forwarded_channel);

    // Registers a libssh channel; its data, end and exit status arrive in the
    // core from now on.
    std::shared_ptr<ChannelCore> adopt_channel(ssh_channel channel);
    // Frees the libssh channel of a core nobody uses any more.
    void release_channel(ChannelCore& core);
    // Frees it once the server has closed it, libssh holds none of its data
    // for us and no request waits for its answer (a command that ends at
    // once closes its channel in the same read as the answer to "exec").
    void release_if_finished(ChannelCore& core);
    // Moves data libssh still holds for the channel into its inbox, as far as
    // the inbox has room.
    void refill_channel(ChannelCore& core);

    // "tcpip-forward" / "cancel-tcpip-forward", one global request at a time.
    // A forward gives the port the server listens on: the one it reported
    // for a request for port 0, else the requested one.
    enum class GlobalRequest { ListenForward, CancelForward, Keepalive };
    asio::awaitable<Result<std::uint32_t>> global_request(GlobalRequest kind, std::string address, std::uint32_t port);

    // A channel the server opens: handed to the forwarded-channel handler
    // when it is a forwarded TCP/IP channel. False: libssh answers it.
    bool on_channel_open(ssh_message message);

    // Ends the connection: sends SSH_MSG_DISCONNECT when `polite`, closes the
    // socket, ends every channel and wakes every waiting step.
    void close_now(std::string reason, bool polite);

    // ---- from any thread ----
    bool is_closed() const { return closed_flag_.load(); }
    // Posts close_now to the strand.
    void close(std::string reason, bool polite);

private:
    Connection(asio::any_io_executor executor, platform::UniqueFd wait_fd);

    void poll_once();
    asio::awaitable<void> pump();
    asio::awaitable<void> keepalive_loop(std::chrono::milliseconds interval);
    asio::awaitable<void> run_global_requests();
    asio::awaitable<int> send_global_request(GlobalRequest kind, const std::string& address, std::uint32_t port);
    asio::awaitable<Result<std::uint32_t>> listen_on_any_port(const std::string& address);
    bool refused(int rc) const;
    Result<std::uint32_t> global_outcome(int rc, std::uint32_t port) const;
    void wake_progress(bool alive);
    bool host_key_changed() const;

    struct PendingRequest {
        GlobalRequest kind;
        std::string address;
        std::uint32_t port;
        runtime::OneShotSender<Result<std::uint32_t>> done;
    };

    Strand strand_;
    SessionHandle session_;
    EventHandle event_;
    asio::posix::stream_descriptor socket_;  // a duplicate of libssh's descriptor, for waiting only
    asio::steady_timer keepalive_timer_;
    bool closed_ = false;
    std::atomic<bool> closed_flag_{false};
    std::string lost_reason_;
    bool pumping_ = false;
    bool flushing_ = false;
    std::vector<runtime::detail::Waiter<bool>> progress_waiters_;
    std::vector<std::weak_ptr<ChannelCore>> channels_;
    std::deque<PendingRequest> global_requests_;
    bool global_running_ = false;
    bool global_in_flight_ = false;  // a global request was sent and awaits its reply
    bool keepalive_queued_ = false;
    int keepalive_missed_ = 0;
    // Not thread_local: a coroutine may resume on another thread.
    std::minstd_rand port_picker_;
    ChannelOpenHandler on_forwarded_channel_;
    SshKey accepted_host_key_;
};

// The text libssh gives for the session's last error.
std::string libssh_error(ssh_session session);

// The one hop onto a connection's strand: runs `task` there and completes on
// the caller's own executor with its result. The connection lives at least
// as long as the task.
template <class T>
asio::awaitable<T> on_strand(std::shared_ptr<Connection> connection, asio::awaitable<T> task) {
    co_return co_await asio::co_spawn(connection->strand(), std::move(task), asio::use_awaitable);
}

}  // namespace skelvane::ssh
