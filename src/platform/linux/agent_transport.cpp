// SSH agents over Unix sockets: the user's agent named by SSH_AUTH_SOCK, and
// private endpoints in folders of their own.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/agent_transport.hpp"
#include "platform/files.hpp"

namespace skelvane::platform {
namespace {

// OpenSSH's agent refuses larger messages too.
constexpr std::size_t kMaxMessage = 256 * 1024;

// Takes the errno value as an argument, so the caller reads it before another call can change it.
std::string system_text(int error) { return std::system_category().message(error); }

using Fd = UniqueFd;

// The wire form of one message in both directions: its length as four bytes, highest first, then
// the bytes themselves. A 300-byte message gets the header 00 00 01 2c.
std::string frame(std::string_view message) {
    std::string out;
    auto n = static_cast<std::uint32_t>(message.size());
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
    out.append(message);
    return out;
}

// Reverses the header written by frame and needs at least four bytes in `header`. The cast to an
// unsigned byte matters: a plain char of 0x80 or more could be negative and would spill ones over
// the higher bits.
std::uint32_t frame_length(std::string_view header) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<std::uint8_t>(header[i]);
    return n;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll; 0 once it has passed.
int left_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative number would make poll wait without end, so a passed deadline becomes 0; the
    // upper bound keeps the value within an int.
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
}

// Waits until `fd` is ready for `events`; false at the deadline.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
    // An interrupted poll starts again with the time that is still left, so signals cannot push
    // the deadline back.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, left_until(deadline));
        if (n < 0 && errno == EINTR) continue;
        // A hang-up or an error on the descriptor counts as ready too; the caller's next send or
        // recv then reports what happened.
        return n > 0;
    }
}

// Writes everything, waiting for room by `deadline`; never raises SIGPIPE.
Status send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_DONTWAIT keeps this call from blocking even on a blocking socket, such as the one
        // from connect_agent_socket; the waiting is left to wait_ready, which knows the deadline.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_ready(fd, POLLOUT, deadline)) return fail("the agent connection stopped accepting data");
            continue;
        }
        if (n < 0) return fail(system_text(errno));
        // send may take only part of the bytes; the rest goes out in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Fills `into` with exactly `size` bytes and takes no more from the socket, so whatever follows
// stays there for the next call. A size of 0 succeeds without touching the socket, which lets an
// empty reply through.
Status receive_exact(int fd, char* into, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        ssize_t n = ::recv(fd, into, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_ready(fd, POLLIN, deadline)) return fail("the agent did not answer in time");
            continue;
        }
        if (n < 0) return fail(system_text(errno));
        // recv gives 0 at the end of the stream, and bytes are still owed here, so the message was
        // cut short.
        if (n == 0) return fail("the agent closed the connection");
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// The client side: one request, one reply, with the calling thread held until the reply is
// complete or the time limit has passed.
class SocketConnection final : public AgentConnection {
public:
    explicit SocketConnection(Fd fd) : fd_(std::move(fd)) {}

    Result<std::string> transact(std::string_view request) override {
        // One deadline covers the request, the header and the body together, so an agent that
        // sends a byte now and then cannot stretch the wait.
        const auto deadline = Clock::now() + kAgentTimeLimit;
        if (auto sent = send_all(fd_.get(), frame(request), deadline); !sent) return std::unexpected(sent.error());
        char header[4];
        if (auto got = receive_exact(fd_.get(), header, 4, deadline); !got) return std::unexpected(got.error());
        std::uint32_t length = frame_length(std::string_view(header, 4));
        // Checked before the reply is allocated, since a four-byte length can announce almost 4
        // GiB.
        if (length > kMaxMessage) return fail("the agent sent an oversized reply");
        std::string reply(length, '\0');
        if (auto got = receive_exact(fd_.get(), reply.data(), length, deadline); !got)
            return std::unexpected(got.error());
        return reply;
    }

private:
    Fd fd_;
};

// Nothing for an empty path or one that does not fit. The comparison is >= because the closing
// zero needs a place as well: with the 108 bytes of sun_path on Linux, 107 characters are the
// longest path.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& text = path.native();
    if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// A folder for the endpoint's socket, created 0700 and exclusively; the
// socket path must fit a sockaddr_un, so a long TMPDIR gives way to /tmp.
std::optional<std::filesystem::path> private_folder() {
    std::vector<std::string> bases;
    // A relative TMPDIR is passed over, as the socket path would then depend on the current
    // folder.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') bases.emplace_back(tmp);
    bases.emplace_back("/tmp");
    for (const auto& base : bases) {
        std::string pattern = base + "/skelvane-agent-XXXXXX";
        if (pattern.size() + 8 >= sizeof(sockaddr_un{}.sun_path)) continue;
        // mkdtemp replaces the X characters in place, so after success `pattern` holds the name of
        // the folder it made.
        if (::mkdtemp(pattern.data())) return std::filesystem::path(pattern);
    }
    return std::nullopt;
}

// The serving side. open makes the folder, and listen sets up the socket and starts a thread that
// runs serve until the destructor wakes it. The handler is called on that thread, one request at a
// time, and the client list is a local of serve, so neither needs a lock.
class SocketEndpoint final : public AgentEndpoint {
public:
    static Result<std::unique_ptr<SocketEndpoint>> open(Handler handler) {
        auto folder = private_folder();
        if (!folder) return fail("cannot create a private folder for the agent socket: " + system_text(errno));
        // The thread keeps a pointer to the endpoint, so the object lives on the heap and never
        // moves. It exists before listen runs, so that a failed start still removes the folder
        // through the destructor.
        auto endpoint = std::unique_ptr<SocketEndpoint>(new SocketEndpoint(std::move(handler), *folder));
        if (auto started = endpoint->listen(); !started) return std::unexpected(started.error());
        return endpoint;
    }

    ~SocketEndpoint() override {
        // The thread is joinable only if listen got to its end. It sleeps in poll without a time
        // limit, so a byte in the pipe wakes it, and the join waits for a handler call in
        // progress. For that reason the handler itself must not destroy the endpoint.
        if (thread_.joinable()) {
            char wake = 0;
            while (::write(wake_write_.get(), &wake, 1) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        // The socket file has to go before its folder, because rmdir removes only an empty one.
        listener_.reset();
        ::unlink(socket_path_.c_str());
        ::rmdir(folder_.c_str());
    }

    const std::filesystem::path& socket_path() const override { return socket_path_; }

private:
    // `buffer` holds bytes that have arrived but do not yet make a whole request. A closed `fd`
    // marks the client for removal at the end of the round.
    struct Client {
        Fd fd;
        std::string buffer;
    };

    SocketEndpoint(Handler handler, std::filesystem::path folder)
        : handler_(std::move(handler)), folder_(std::move(folder)), socket_path_(folder_ / "agent.sock") {}

    Status listen() {
        auto address = socket_address(socket_path_);
        if (!address) return fail("the agent socket path is too long");
        listener_ = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (listener_.get() < 0) return fail(system_text(errno));
        // bind creates the socket file, and the mode is narrowed before listen, while connections
        // are still refused.
        if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
            ::chmod(socket_path_.c_str(), 0600) != 0 || ::listen(listener_.get(), 16) != 0) {
            return fail(system_text(errno));
        }
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(system_text(errno));
        wake_read_ = Fd(wake[0]);
        wake_write_ = Fd(wake[1]);
        // Started last: serve reads the listener and the pipe without a lock, so they must be in
        // place by now.
        thread_ = std::thread([this] { serve(); });
        return {};
    }

    void serve() {
        std::vector<Client> clients;
        for (;;) {
            // Rebuilt each round with fixed places: the wake pipe at 0, the listener at 1, and
            // client i at i + 2.
            std::vector<pollfd> polled{{wake_read_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
            for (const auto& client : clients) polled.push_back({client.fd.get(), POLLIN, 0});
            if (::poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (polled[0].revents) return;
            if (polled[1].revents & POLLIN) {
                // One connection is taken per round; others still waiting make the next poll
                // return at once. The listener does not block, so a client that has already left
                // cannot hold the thread here.
                int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) clients.push_back({Fd(fd), {}});
            }
            // A client accepted in this round has no entry in `polled` yet. With two clients
            // `polled` has four entries, and a third client at i = 2 would need entry 4, so the
            // second condition leaves it for the next round.
            for (std::size_t i = 0; i < clients.size() && i + 2 < polled.size(); ++i) {
                // Only closed here, not erased, since erasing would shift the later clients away
                // from their entries in `polled`.
                if (polled[i + 2].revents && !serve_client(clients[i])) clients[i].fd.reset();
            }
            std::erase_if(clients, [](const Client& client) { return client.fd.get() < 0; });
        }
    }

    // Reads what has arrived and answers every complete request; false when
    // the client is gone or broke the framing.
    bool serve_client(Client& client) {
        char chunk[16384];
        // One read per round, so a busy client does not keep the others waiting for its input;
        // poll reports anything left over again.
        ssize_t n = ::recv(client.fd.get(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        client.buffer.append(chunk, static_cast<std::size_t>(n));
        // One read can bring several requests or a part of one. Of the nine bytes 00 00 00 01 xx
        // 00 00 00 01, the first five are answered and erased; the other four announce one more
        // byte, and 4 < 5 ends the loop until it arrives.
        while (client.buffer.size() >= 4) {
            std::uint32_t length = frame_length(client.buffer);
            // Also bounds the buffer, which otherwise could grow towards whatever length the
            // client announced.
            if (length > kMaxMessage) return false;
            if (client.buffer.size() < 4 + std::size_t(length)) break;
            std::string request = client.buffer.substr(4, length);
            client.buffer.erase(0, 4 + std::size_t(length));
            std::string reply;
            // An exception that left the thread's function would end the whole program, so it
            // becomes a failure reply and the client stays connected.
            try {
                reply = handler_(request);
            } catch (...) {
                reply = std::string(1, '\x05');  // SSH_AGENT_FAILURE
            }
            // A client that stops reading its replies loses its connection.
            if (!send_all(client.fd.get(), frame(reply), Clock::now() + std::chrono::seconds(5))) return false;
        }
        return true;
    }

    Handler handler_;
    // Declared before socket_path_, whose initial value is built from this member; the
    // constructor's parameter has been moved from by then.
    std::filesystem::path folder_;
    std::filesystem::path socket_path_;
    Fd listener_, wake_read_, wake_write_;
    std::thread thread_;
};

}  // namespace

// The socket stays in blocking mode, so connect itself waits; the later transfers pass
// MSG_DONTWAIT and keep to their deadline.
Result<std::unique_ptr<AgentConnection>> connect_agent_socket(const std::filesystem::path& socket) {
    auto address = socket_address(socket);
    if (!address) return fail("invalid agent socket path " + socket.string());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return fail(system_text(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return fail(socket.string() + ": " + system_text(errno));
    return std::make_unique<SocketConnection>(std::move(fd));
}

Result<std::unique_ptr<AgentConnection>> connect_user_agent() {
    const char* socket = std::getenv("SSH_AUTH_SOCK");
    // A variable that is set but empty counts as unset.
    if (!socket || !*socket) return fail("SSH_AUTH_SOCK is not set");
    return connect_agent_socket(socket);
}

// The endpoint already listens when this returns, so the handler may be called, on the endpoint's
// own thread, before the caller has looked at the result.
Result<std::unique_ptr<AgentEndpoint>> open_agent_endpoint(AgentEndpoint::Handler handler) {
    auto endpoint = SocketEndpoint::open(std::move(handler));
    if (!endpoint) return std::unexpected(std::move(endpoint.error()));
    return std::unique_ptr<AgentEndpoint>(std::move(*endpoint));
}

}  // namespace skelvane::platform
