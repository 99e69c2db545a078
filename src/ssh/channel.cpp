#include "ssh/channel.hpp"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

#include "i18n/i18n.hpp"
#include "ssh/connection.hpp"

namespace skelvane::ssh {
namespace {

bool holds_data(const ChannelMessage& m) {
    return m.kind == ChannelMessage::Kind::Data || m.kind == ChannelMessage::Kind::ExtendedData;
}

// ---- libssh callbacks: on the strand, inside ssh_event_dopoll ----

// The server ignores the window: the channel fails and the connection ends,
// outside libssh's callback.
void overrun(ChannelCore& core) {
    const std::string reason = i18n::tr(kWindowOverrun);
    {
        std::lock_guard lock(core.mutex);
        if (!core.failure.empty()) return;
        core.failure = reason;
    }
    if (auto connection = core.owner.lock()) connection->close(reason, false);
}

int on_data(ssh_session, ssh_channel, void* data, std::uint32_t len, int is_stderr, void* userdata) {
    auto& core = *static_cast<ChannelCore*>(userdata);
    // `len` is all libssh holds for the stream.
    if (len > kHeldLimit) {
        overrun(core);
        return 0;
    }
    const auto stream = is_stderr ? 1 : 0;
    const std::size_t take = std::min<std::size_t>(len, core.room());
    if (take > 0) {
        core.push({is_stderr ? ChannelMessage::Kind::ExtendedData : ChannelMessage::Kind::Data,
                   std::string(static_cast<const char*>(data), take), 0});
    }
    core.held[stream] = len - take;
    if (core.held[stream] > 0) {
        std::lock_guard lock(core.mutex);
        core.needs_refill = true;
    }
    return static_cast<int>(take);
}

// End messages must not overtake data that libssh still holds for us.
void push_in_order(ChannelCore& core, ChannelMessage message) {
    if (core.held[0] > 0 || core.held[1] > 0)
        core.deferred.push_back(std::move(message));
    else
        core.push(std::move(message));
}

void on_eof(ssh_session, ssh_channel, void* userdata) {
    push_in_order(*static_cast<ChannelCore*>(userdata), {ChannelMessage::Kind::Eof, {}, 0});
}

void on_close(ssh_session, ssh_channel, void* userdata) {
    auto& core = *static_cast<ChannelCore*>(userdata);
    core.server_closed = true;
    push_in_order(core, {ChannelMessage::Kind::Closed, {}, 0});
    // Answer the server's close at once, outside libssh's callback.
    if (auto connection = core.owner.lock()) {
        asio::post(connection->strand(),
                   [connection, self = core.shared_from_this()] { connection->release_if_finished(*self); });
    }
}

void on_exit_status(ssh_session, ssh_channel, int status, void* userdata) {
    push_in_order(*static_cast<ChannelCore*>(userdata),
                  {ChannelMessage::Kind::ExitStatus, {}, static_cast<std::uint32_t>(status)});
}

// Parks the reader until the inbox has something (or the channel ended).
template <class Token = asio::use_awaitable_t<>>
auto wait_inbox(std::shared_ptr<ChannelCore> core, Token&& token = {}) {
    return asio::async_initiate<Token, void(bool)>(
        [core](auto handler) {
            std::unique_lock lock(core->mutex);
            if (!core->inbox.empty() || core->closed_queued) {
                lock.unlock();
                runtime::detail::complete_now(std::move(handler), true);
                return;
            }
            core->reader.park(std::move(handler));
        },
        token);
}

// Caller holds core.mutex. Asks the strand to move held-back data into the
// inbox once the reader has made room.
void refill_if_room(const std::shared_ptr<Connection>& connection, const std::shared_ptr<ChannelCore>& core) {
    if (!core->needs_refill || core->refill_posted || core->buffered > kInboxLimit / 2) return;
    core->refill_posted = true;
    asio::post(connection->strand(), [connection, core] { connection->refill_channel(*core); });
}

Result<bool> request_outcome(Connection& connection, int rc) {
    if (rc == SSH_OK) return true;
    if (!connection.is_closed() && ssh_get_error_code(connection.raw()) == SSH_REQUEST_DENIED) return false;
    return fail(connection.last_error());
}

// Sends a request with `call` (re-called until the server answers) on the
// strand.
template <class Call>
asio::awaitable<Result<bool>> channel_request(std::shared_ptr<Connection> connection, std::shared_ptr<ChannelCore> core,
                                              Call call) {
    if (!core) co_return fail(i18n::tr("канал закрыт"));
    co_return co_await on_strand(connection,
                                 [](std::shared_ptr<Connection> c, std::shared_ptr<ChannelCore> core,
                                    Call call) -> asio::awaitable<Result<bool>> {
                                     // The channel stays with libssh until the answer is in, even if
                                     // the server closes it in the same breath.
                                     ++core->requests;
                                     int rc = co_await c->step(
                                         [&] { return core->channel ? call(core->channel) : SSH_ERROR; }, SSH_AGAIN);
                                     --core->requests;
                                     auto outcome = request_outcome(*c, rc);
                                     c->release_if_finished(*core);
                                     co_return outcome;
                                 }(connection, core, std::move(call)));
}

int clamp_int(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 0x7fffffff)); }

asio::awaitable<Status> write_on_strand(std::shared_ptr<Connection> connection, std::shared_ptr<ChannelCore> core,
                                        std::span<const char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (connection->is_closed()) co_return fail(connection->last_error());
        if (!core->channel) co_return fail(i18n::tr("канал закрыт"));
        const auto chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        int n = ssh_channel_write(core->channel, bytes.data() + done, static_cast<std::uint32_t>(chunk));
        // What the socket did not take yet goes out once it is writable.
        connection->flush_soon();
        if (n == SSH_ERROR) co_return fail(connection->last_error());
        done += static_cast<std::size_t>(n);
        // Zero means the server's window is full: wait for its adjustment.
        if (done < bytes.size() && !co_await connection->next_progress()) co_return fail(connection->last_error());
    }
    co_return Status{};
}

}  // namespace

std::size_t ChannelCore::room() {
    std::lock_guard lock(mutex);
    return buffered >= kInboxLimit ? 0 : kInboxLimit - buffered;
}

void ChannelCore::push(ChannelMessage message) {
    std::unique_lock lock(mutex);
    if (closed_queued) return;
    if (holds_data(message)) buffered += message.bytes.size();
    if (message.kind == ChannelMessage::Kind::Closed) closed_queued = true;
    inbox.push_back(std::move(message));
    auto resume = reader.take();
    lock.unlock();
    if (resume) resume(true);
}

void ChannelCore::end() {
    held[0] = held[1] = 0;
    for (auto& message : std::exchange(deferred, {})) push(std::move(message));
    push({ChannelMessage::Kind::Closed, {}, 0});
}

void install_channel_callbacks(ChannelCore& core) {
    core.callbacks = {};
    core.callbacks.userdata = &core;
    core.callbacks.channel_data_function = on_data;
    core.callbacks.channel_eof_function = on_eof;
    core.callbacks.channel_close_function = on_close;
    core.callbacks.channel_exit_status_function = on_exit_status;
    ssh_callbacks_init(&core.callbacks);
    ssh_add_channel_callbacks(core.channel, &core.callbacks);
}

// ---- Connection's side of channels ----

std::shared_ptr<ChannelCore> Connection::adopt_channel(ssh_channel channel) {
    auto core = std::make_shared<ChannelCore>();
    core->owner = weak_from_this();
    core->channel = channel;
    install_channel_callbacks(*core);
    std::erase_if(channels_, [](const auto& weak) { return weak.expired(); });
    channels_.push_back(core);
    return core;
}

void Connection::release_channel(ChannelCore& core) {
    if (!core.channel) return;
    ssh_remove_channel_callbacks(core.channel, &core.callbacks);
    if (!closed_) ssh_channel_free(core.channel);
    core.channel = nullptr;
    flush_soon();
}

void Connection::release_if_finished(ChannelCore& core) {
    if (core.server_closed && core.held[0] == 0 && core.held[1] == 0 && core.requests == 0) release_channel(core);
}

void Connection::refill_channel(ChannelCore& core) {
    {
        std::lock_guard lock(core.mutex);
        core.refill_posted = false;
    }
    // Every byte libssh holds, in one read per stream, even past the inbox's
    // limit (the callbacks bound what it holds). After a read libssh widens
    // the window without counting what it still holds: a read that left
    // data behind would let an honest server send more than we bound, and
    // be taken for one that ignores the window.
    for (int stream = 0; stream < 2; ++stream) {
        while (core.held[stream] > 0 && core.channel && !closed_) {
            // What libssh holds; with data held it reads nothing new.
            const int available = ssh_channel_poll(core.channel, stream);
            int n = 0;
            std::string bytes(available > 0 ? static_cast<std::size_t>(available) : 0, '\0');
            if (available > 0)
                n = ssh_channel_read_nonblocking(core.channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                                 stream);
            if (n <= 0) {
                core.held[stream] = 0;
                break;
            }
            core.held[stream] = static_cast<std::size_t>(available - n);
            bytes.resize(static_cast<std::size_t>(n));
            core.push({stream ? ChannelMessage::Kind::ExtendedData : ChannelMessage::Kind::Data, std::move(bytes), 0});
        }
    }
    {
        std::lock_guard lock(core.mutex);
        core.needs_refill = false;
    }
    const bool ended = !core.deferred.empty() && core.deferred.back().kind == ChannelMessage::Kind::Closed;
    for (auto& message : std::exchange(core.deferred, {})) core.push(std::move(message));
    if (ended) release_if_finished(core);
    flush_soon();  // reading may have widened the window
}

// ---- Channel ----

Channel::Channel(std::shared_ptr<Connection> connection, std::shared_ptr<ChannelCore> core)
    : connection_(std::move(connection)), core_(std::move(core)) {}

Channel& Channel::operator=(Channel&& other) noexcept {
    if (this != &other) {
        Channel old(std::move(*this));
        connection_ = std::move(other.connection_);
        core_ = std::move(other.core_);
    }
    return *this;
}

Channel::~Channel() {
    if (!core_) return;
    asio::post(connection_->strand(), [connection = connection_, core = core_] {
        connection->release_channel(*core);
        core->end();
    });
}

// Each request names its call first: a lambda holding strings must not be a
// temporary inside co_await (g++ 12 miscompiles those).
asio::awaitable<Result<bool>> Channel::request_pty(std::string terminal, std::uint32_t columns, std::uint32_t rows) {
    auto call = [terminal = std::move(terminal), columns, rows](ssh_channel c) {
        return ssh_channel_request_pty_size(c, terminal.c_str(), clamp_int(columns), clamp_int(rows));
    };
    co_return co_await channel_request(connection_, core_, std::move(call));
}

asio::awaitable<Result<bool>> Channel::request_env(std::string name, std::string value) {
    auto call = [name = std::move(name), value = std::move(value)](ssh_channel c) {
        return ssh_channel_request_env(c, name.c_str(), value.c_str());
    };
    co_return co_await channel_request(connection_, core_, std::move(call));
}

asio::awaitable<Result<bool>> Channel::request_shell() {
    auto call = [](ssh_channel c) { return ssh_channel_request_shell(c); };
    co_return co_await channel_request(connection_, core_, call);
}

asio::awaitable<Result<bool>> Channel::request_exec(std::string command) {
    auto call = [command = std::move(command)](ssh_channel c) { return ssh_channel_request_exec(c, command.c_str()); };
    co_return co_await channel_request(connection_, core_, std::move(call));
}

asio::awaitable<Result<bool>> Channel::request_subsystem(std::string name) {
    auto call = [name = std::move(name)](ssh_channel c) { return ssh_channel_request_subsystem(c, name.c_str()); };
    co_return co_await channel_request(connection_, core_, std::move(call));
}

asio::awaitable<Status> Channel::window_change(std::uint32_t columns, std::uint32_t rows) {
    auto call = [columns, rows](ssh_channel c) {
        return ssh_channel_change_pty_size(c, clamp_int(columns), clamp_int(rows));
    };
    auto sent = co_await channel_request(connection_, core_, call);
    if (!sent) co_return std::unexpected(sent.error());
    co_return Status{};
}

asio::awaitable<ChannelMessage> Channel::next_message() {
    if (!core_) co_return ChannelMessage{};
    for (;;) {
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->inbox.empty()) {
                ChannelMessage message = std::move(core_->inbox.front());
                core_->inbox.pop_front();
                if (holds_data(message)) {
                    core_->buffered -= message.bytes.size();
                    message.bytes.erase(0, std::exchange(core_->front_offset, 0));
                }
                refill_if_room(connection_, core_);
                co_return message;
            }
            if (core_->closed_queued) co_return ChannelMessage{};
        }
        co_await wait_inbox(core_);
    }
}

asio::awaitable<std::size_t> Channel::read_some(std::span<char> buffer) {
    if (!core_) co_return 0;
    for (;;) {
        {
            std::lock_guard lock(core_->mutex);
            auto& inbox = core_->inbox;
            while (!inbox.empty() && inbox.front().kind != ChannelMessage::Kind::Data) {
                const auto kind = inbox.front().kind;
                if (kind == ChannelMessage::Kind::Eof || kind == ChannelMessage::Kind::Closed) co_return 0;
                if (kind == ChannelMessage::Kind::ExtendedData) core_->buffered -= inbox.front().bytes.size();
                inbox.pop_front();
            }
            if (!inbox.empty()) {
                // Everything queued in a row, so a bulk reader wakes once per
                // batch rather than once per packet.
                std::size_t n = 0;
                while (n < buffer.size() && !inbox.empty() && inbox.front().kind == ChannelMessage::Kind::Data) {
                    auto& front = inbox.front();
                    const auto take = std::min(buffer.size() - n, front.bytes.size() - core_->front_offset);
                    std::memcpy(buffer.data() + n, front.bytes.data() + core_->front_offset, take);
                    n += take;
                    core_->front_offset += take;
                    if (core_->front_offset == front.bytes.size()) {
                        core_->buffered -= front.bytes.size();
                        core_->front_offset = 0;
                        inbox.pop_front();
                    }
                }
                refill_if_room(connection_, core_);
                co_return n;
            }
            if (core_->closed_queued) co_return 0;
        }
        co_await wait_inbox(core_);
    }
}

asio::awaitable<Status> Channel::write(std::span<const char> bytes) {
    if (!core_) co_return fail(i18n::tr("канал закрыт"));
    co_return co_await on_strand(connection_, write_on_strand(connection_, core_, bytes));
}

asio::awaitable<Status> Channel::send_eof() {
    auto call = [](ssh_channel c) { return ssh_channel_send_eof(c); };
    auto sent = co_await channel_request(connection_, core_, call);
    if (!sent) co_return std::unexpected(sent.error());
    co_return Status{};
}

asio::awaitable<void> Channel::close() {
    if (!core_) co_return;
    co_await on_strand(
        connection_,
        [](std::shared_ptr<Connection> connection, std::shared_ptr<ChannelCore> core) -> asio::awaitable<void> {
            connection->release_channel(*core);
            core->end();
            co_return;
        }(connection_, core_));
}

std::optional<std::string> Channel::failure() const {
    if (!core_) return std::nullopt;
    std::lock_guard lock(core_->mutex);
    if (core_->failure.empty()) return std::nullopt;
    return core_->failure;
}

}  // namespace skelvane::ssh
