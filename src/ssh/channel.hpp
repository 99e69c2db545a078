#pragma once
// An SSH channel as an awaitable stream, usable from any task. Requests,
// writes and closing run on the connection's strand; what the server sends
// is queued in the channel's inbox by libssh's callbacks and read without a
// trip to the strand. The inbox takes at most kInboxLimit bytes from the
// callbacks: beyond that the data stays with libssh, which then stops
// widening the server's window, so a slow reader slows the sender instead of
// filling memory. Once the reader has made room, what libssh holds is taken
// all at once (see Connection::refill_channel).
#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/channels.hpp"

namespace skelvane::ssh {

class Connection;

inline constexpr std::size_t kInboxLimit = 2 * 1024 * 1024;
// What libssh may hold for one stream of a channel beyond the inbox. libssh
// widens the window on arrival only while what it holds and the window
// together are under half its base window (1.28 MB), and our reads always
// take everything it holds; so a server that respects the window leaves it
// at most about 1.9 MB. Past this bound the server ignored the window, and
// its connection is ended as a protocol error rather than buffered without
// end (libssh drops data past 256 MiB without a word).
inline constexpr std::size_t kHeldLimit = 8 * 1024 * 1024;
// Why such a channel ended (a catalogue text).
inline constexpr std::string_view kWindowOverrun =
    "Ошибка протокола: сервер прислал больше данных, чем позволяет окно канала";

struct ChannelMessage {
    enum class Kind { Data, ExtendedData, ExitStatus, Eof, Closed };
    Kind kind = Kind::Closed;
    std::string bytes;              // Data, ExtendedData
    std::uint32_t exit_status = 0;  // ExitStatus
};

// Shared between the strand (libssh side) and the channel's readers.
struct ChannelCore : std::enable_shared_from_this<ChannelCore> {
    std::weak_ptr<Connection> owner;

    // ---- strand only ----
    ssh_channel channel = nullptr;  // null once released or the connection is gone
    ssh_channel_callbacks_struct callbacks{};
    std::size_t held[2] = {0, 0};         // bytes libssh still holds (stdout, stderr) the inbox had no room for
    std::deque<ChannelMessage> deferred;  // end messages that must wait behind that data
    bool server_closed = false;           // the server sent its close
    int requests = 0;                     // requests waiting for the server's answer

    // ---- under mutex ----
    std::mutex mutex;
    std::deque<ChannelMessage> inbox;
    std::size_t front_offset = 0;  // bytes of the front Data already read by read_some
    std::size_t buffered = 0;      // data bytes in the inbox
    bool closed_queued = false;    // Closed is in the inbox or was read
    std::string failure;           // why the channel ended with data lost, if it did
    bool needs_refill = false;     // set from the strand while leftover data waits
    bool refill_posted = false;
    runtime::detail::Waiter<bool> reader;

    // Strand side: queue a message and wake the reader.
    void push(ChannelMessage message);
    // Strand side: the channel ended (Closed), whatever libssh still holds.
    void end();
    std::size_t room();
};

// Points libssh's channel callbacks at `core`.
void install_channel_callbacks(ChannelCore& core);

class Channel {
public:
    Channel() = default;
    Channel(std::shared_ptr<Connection> connection, std::shared_ptr<ChannelCore> core);
    Channel(Channel&&) noexcept = default;
    Channel& operator=(Channel&& other) noexcept;
    // Releases the libssh channel (closing it towards the server).
    ~Channel();

    explicit operator bool() const { return static_cast<bool>(core_); }

    // Channel requests with want-reply. The result is the server's answer:
    // true accepted, false refused; an error when the request could not be
    // sent or the connection went away first.
    asio::awaitable<Result<bool>> request_pty(std::string terminal, std::uint32_t columns, std::uint32_t rows);
    asio::awaitable<Result<bool>> request_env(std::string name, std::string value);
    asio::awaitable<Result<bool>> request_shell();
    asio::awaitable<Result<bool>> request_exec(std::string command);
    asio::awaitable<Result<bool>> request_subsystem(std::string name);
    // "window-change", no reply.
    asio::awaitable<Status> window_change(std::uint32_t columns, std::uint32_t rows);

    // Everything the server sends, in arrival order; Closed is the last
    // message and is returned again on every later call. One reader at a
    // time (next_message or read_some).
    asio::awaitable<ChannelMessage> next_message();
    // Standard output only, as a byte stream: at most buffer.size() bytes,
    // as much as has arrived, 0 at the end of the stream (its Eof or Closed
    // stays for next_message). Extended data and exit status are skipped.
    asio::awaitable<std::size_t> read_some(std::span<char> buffer);

    // Completes once libssh has taken every byte (waiting for the server's
    // window as needed). One write at a time per channel.
    asio::awaitable<Status> write(std::span<const char> bytes);
    asio::awaitable<Status> send_eof();
    // Closes the channel now; readers see Closed.
    asio::awaitable<void> close();
    // After Closed: why the stream ended with data lost (the server broke the
    // protocol); nothing for an end the server or the connection chose.
    std::optional<std::string> failure() const;

private:
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<ChannelCore> core_;
};

}  // namespace skelvane::ssh
