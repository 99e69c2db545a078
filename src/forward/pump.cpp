#include "forward/pump.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <optional>
#include <vector>

namespace skelvane::forward {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

bool peer_went_away(const std::error_code& ec) {
    return ec == asio::error::connection_reset || ec == asio::error::broken_pipe;
}

// Starts small, since most connections carry little; a read that fills it
// doubles it, so a bulk transfer soon moves large blocks.
class GrowingBuffer {
public:
    asio::mutable_buffer space() { return asio::buffer(bytes_); }
    std::span<char> span() { return bytes_; }
    const char* data() const { return bytes_.data(); }
    void filled(std::size_t n) {
        if (n == bytes_.size() && bytes_.size() < kPumpBufferLimit) bytes_.resize(bytes_.size() * 2);
    }

private:
    std::vector<char> bytes_ = std::vector<char>(kPumpBufferSize);
};

// The two directions of one connection. Both run on the socket's strand, so
// the flags need no lock.
class Pump {
public:
    Pump(tcp::socket& socket, ssh::Channel& channel) : socket_(socket), channel_(channel) {}

    asio::awaitable<void> socket_to_channel() {
        GrowingBuffer buffer;
        for (;;) {
            auto [ec, n] = co_await socket_.async_read_some(buffer.space(), kTuple);
            if (ec == asio::error::eof) {
                client_ended_ = true;
                // Fails only when the channel is gone; the other direction
                // then tells how it ended.
                (void)co_await channel_.send_eof();
                co_return;
            }
            if (ec) {
                if (!peer_went_away(ec)) fail_with(Error(ec.message()));
                break;
            }
            if (auto written = co_await channel_.write(std::span<const char>(buffer.data(), n)); !written) {
                if (!server_closed_) fail_with(std::move(written.error()));
                break;
            }
            sent_ += n;
            buffer.filled(n);
        }
        co_await stop();
    }

    asio::awaitable<void> channel_to_socket() {
        GrowingBuffer buffer;
        for (;;) {
            const auto n = co_await channel_.read_some(buffer.span());
            if (n == 0) break;
            if (stopped_) continue;  // drained until the channel ends
            auto [ec, written] = co_await asio::async_write(socket_, asio::buffer(buffer.data(), n), kTuple);
            if (ec) {
                if (!peer_went_away(ec)) fail_with(Error(ec.message()));
                co_await stop();
                co_return;
            }
            received_ += n;
            buffer.filled(n);
        }
        // The stream ended: by the server's end of file, or by the channel
        // closing before it.
        if ((co_await channel_.next_message()).kind == ssh::ChannelMessage::Kind::Eof) {
            server_ended_ = true;
            std::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
            while ((co_await channel_.next_message()).kind != ssh::ChannelMessage::Kind::Closed) {
            }
        }
        // A server that broke the protocol lost data of this stream.
        if (auto broken = channel_.failure()) fail_with(Error(std::move(*broken)));
        // Closed while the client still sends: the server's side went away,
        // as with a broken pipe.
        server_closed_ = true;
        if (!client_ended_) co_await stop();
    }

    // Both streams ended by their senders, nothing stopped early.
    bool clean() const { return client_ended_ && server_ended_ && !stopped_; }
    std::uint64_t bytes() const { return sent_ + received_; }
    std::optional<Error> take_error() { return std::move(error_); }

private:
    // Only the first failure counts: stopping makes the other direction fail too.
    void fail_with(Error error) {
        if (!stopped_ && !error_) error_ = std::move(error);
    }

    // Ends both directions: the socket's pending operations are cancelled
    // and the channel's reader sees Closed.
    asio::awaitable<void> stop() {
        if (stopped_) co_return;
        stopped_ = true;
        std::error_code ignored;
        socket_.cancel(ignored);
        co_await channel_.close();
    }

    tcp::socket& socket_;
    ssh::Channel& channel_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    bool client_ended_ = false;
    bool server_ended_ = false;
    bool server_closed_ = false;
    bool stopped_ = false;
    std::optional<Error> error_;
};

}  // namespace

asio::awaitable<Status> pump_bidirectional(tcp::socket& socket, ssh::Channel& channel, ForwardStats& stats) {
    Pump pump(socket, channel);
    co_await (pump.socket_to_channel() && pump.channel_to_socket());
    if (auto error = pump.take_error()) co_return std::unexpected(std::move(*error));
    if (pump.clean()) stats.bytes.fetch_add(pump.bytes(), std::memory_order_relaxed);
    co_return Status{};
}

}  // namespace skelvane::forward
