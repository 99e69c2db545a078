/*
 * Speaks SFTP version 3 over one byte stream, with many requests in flight at once. start() does
 * the handshake, then spawns a reader and a writer coroutine that share State with the client.
 * send() registers a one-shot under a new id and queues the packet; run_writer sends packets in
 * batches, and run_reader passes each reply to deliver(), which finds the waiter by id. A broken
 * stream goes through fail_all, which answers all waiters and makes later requests fail at once.
 * Destroying the client closes the outbox, which ends the writer, which closes the transport and
 * so ends the reader.
 */
#include "sftp/client.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "i18n/i18n.hpp"

namespace skelvane::sftp {

namespace {

using PendingSlot = runtime::OneShotReceiver<char>;
// Sent in INIT; start() refuses a server that answers with another version.
constexpr std::uint32_t kVersion = 3;
// The writer sends queued packets together up to this many bytes.
constexpr std::size_t kWriteBatch = 1u << 20;
// Requests written and not yet answered at most. OpenSSH's sftp-server keeps
// what it has not handled yet in one buffer that it copies as it grows, so
// flooding it makes it slower the more we send; the SSH window does not help,
// since sshd counts bytes as consumed once they are in the server's pipe.
constexpr std::size_t kMaxUnanswered = 64;

// Returns the bare unexpected value, so that functions with different Result types can all return
// it directly.
std::unexpected<Error> bad_reply() { return fail(i18n::tr("неверный ответ сервера SFTP")); }

// Puts an SSH channel behind the Transport interface, so the client itself does not depend on
// where its bytes come from.
class ChannelTransport final : public Transport {
public:
    explicit ChannelTransport(ssh::Channel channel) : channel_(std::move(channel)) {}
    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override {
        co_return co_await channel_.read_some(buffer);
    }
    asio::awaitable<Status> write(std::span<const char> bytes) override { co_return co_await channel_.write(bytes); }
    asio::awaitable<void> close() override { co_await channel_.close(); }

private:
    ssh::Channel channel_;
};

// Builds a packet: length, type, optional id, body. The length does not count its own four bytes:
// a 10-byte body with an id gives 1 + 4 + 10 = 15 in a packet of 19 bytes. Only INIT goes without
// an id.
std::string frame(std::uint8_t type, std::optional<std::uint32_t> id, std::string_view body) {
    std::string packet;
    packet.reserve(9 + body.size());
    ssh::put_uint32(packet, static_cast<std::uint32_t>(1 + (id ? 4 : 0) + body.size()));
    ssh::put_byte(packet, type);
    if (id) ssh::put_uint32(packet, *id);
    packet.append(body);
    return packet;
}

// Starts a body with one length-prefixed string. Besides paths it serves for handles and extension
// names, which are encoded the same way.
std::string path_body(std::string_view path) {
    std::string body;
    ssh::put_string(body, path);
    return body;
}

// The server's own message wins; the translated texts are used only when it sent none.
std::string status_text(std::uint32_t code, std::string_view message) {
    if (!message.empty()) return std::string(message);
    switch (code) {
        case status::NO_SUCH_FILE: return i18n::tr("нет такого файла");
        case status::PERMISSION_DENIED: return i18n::tr("доступ запрещён");
        default: return i18n::tr("ошибка SFTP (код {code})", {{"code", std::to_string(code)}});
    }
}

// A STATUS reply: its code and text; nothing when the body is short.
struct StatusReply {
    std::uint32_t code;
    std::string text;
};
// A missing message is no error, a missing code is. Callers therefore see a STATUS too short to
// hold a code as if it were no status at all.
std::optional<StatusReply> status_of(const Reply& reply) {
    if (reply.type != packet::STATUS) return std::nullopt;
    ssh::WireReader in(reply.body);
    auto code = in.uint32();
    if (!code) return std::nullopt;
    // Servers of old drafts send no message.
    auto message = in.string();
    return StatusReply{*code, status_text(*code, message.value_or(""))};
}

// Any reply but the expected type: a status error, or a broken reply.
std::unexpected<Error> unexpected_reply(const Reply& reply) {
    auto status = status_of(reply);
    // A STATUS of OK is no answer where data was expected, so it counts as a broken reply and not
    // as success.
    if (status && status->code != status::OK) return fail(status->text);
    return bad_reply();
}

// `limit` caps the string's length in bytes; callers lower it to 256 for file handles.
Result<std::string> expect_string(const Result<Reply>& reply, std::uint8_t type, std::size_t limit = kMaxIncomingPacket) {
    if (!reply) return std::unexpected(reply.error());
    if (reply->type != type) return unexpected_reply(*reply);
    ssh::WireReader in(reply->body);
    auto value = in.string();
    if (!value || value->size() > limit) return bad_reply();
    return std::string(*value);
}

Result<Attributes> expect_attrs(const Result<Reply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    if (reply->type != packet::ATTRS) return unexpected_reply(*reply);
    ssh::WireReader in(reply->body);
    auto attrs = read_attributes(in);
    if (!attrs) return bad_reply();
    return *attrs;
}

// Names of a NAME reply; nothing at the end of a listing.
Result<std::optional<std::vector<NameRecord>>> expect_names(const Result<Reply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    // The end of a listing is tested before the type, because it arrives as a STATUS and would
    // otherwise be turned into an error.
    if (auto status = status_of(*reply); status && status->code == status::END_OF_FILE)
        return std::optional<std::vector<NameRecord>>();
    if (reply->type != packet::NAME) return unexpected_reply(*reply);
    ssh::WireReader in(reply->body);
    auto count = in.uint32();
    // Each record holds at least two lengths and the attribute flags.
    if (!count || *count > in.rest().size() / 12) return bad_reply();
    std::vector<NameRecord> names;
    // The count is bounded by now: 120 bytes left allow 120 / 12 = 10 records, so a reply claiming
    // 11 was refused before any memory is reserved for it.
    names.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto name = in.string();
        // A missing part makes the parts after it missing too, so the single test of `attrs`
        // covers the whole record.
        auto long_name = name ? in.string() : std::nullopt;
        auto attrs = long_name ? read_attributes(in) : std::nullopt;
        if (!attrs) return bad_reply();
        names.push_back({std::string(*name), std::string(*long_name), *attrs});
    }
    return std::optional(std::move(names));
}

}  // namespace

std::unique_ptr<Transport> channel_transport(ssh::Channel channel) {
    return std::make_unique<ChannelTransport>(std::move(channel));
}

// Shared by the client, both coroutines and the deleters of handed-out file slots, so it can
// outlive the client. The mutex guards the request table, the outbox, the failure, the writer's
// parking and the slots. The transport and the extensions are set before the coroutines start;
// after that only the reader reads the stream and only the writer writes it.
struct SftpClient::State {
    std::unique_ptr<Transport> transport;
    ClientLimits limits;
    std::vector<std::pair<std::string, std::string>> extensions;

    std::mutex mutex;
    std::uint32_t next_id = 1;
    // Requests without a reply yet, by id, including those still queued in the outbox.
    std::unordered_map<std::uint32_t, runtime::OneShotSender<Result<Reply>>> waiting;
    runtime::Sender<std::string> outbox;
    // Set once, by the first error, and not cleared again; from then on the client is unusable.
    std::optional<Error> failure;
    // Requests written and not yet answered; the writer parks (and is woken
    // through `room`) while there are kMaxUnanswered of them.
    std::size_t unanswered = 0;
    bool writer_parked = false;
    runtime::Sender<char> room;

    // Free turns to copy a file, and the transfers waiting for one.
    std::size_t free_slots = kFilesAtOnce;
    std::deque<runtime::OneShotSender<char>> slot_waiters;

    // Hands a returned turn to the first transfer still waiting for one.
    void return_slot() {
        std::lock_guard lock(mutex);
        while (!slot_waiters.empty()) {
            auto next = std::move(slot_waiters.front());
            slot_waiters.pop_front();
            // A false result means that this waiter is gone, so the next one is tried. A turn
            // handed over does not pass through free_slots, so a newcomer cannot take it ahead of
            // the queue.
            if (std::move(next).send(0)) return;
        }
        ++free_slots;
    }

    // Wakes the parked writer. Called with the mutex held.
    void wake_writer() {
        if (!writer_parked) return;
        // Cleared here so that several replies arriving before the writer runs send one wake-up,
        // not one each.
        writer_parked = false;
        room.send(0);
    }

    // Fails every waiting and every later request with `error`; the writer
    // ends without sending more.
    void fail_all(Error error) {
        std::unique_lock lock(mutex);
        // Later calls keep the first error, which is the cause; those that follow, such as a
        // closed channel, are often just its effects.
        if (!failure) failure = std::move(error);
        auto dropped = std::exchange(waiting, {});
        outbox.reset();
        // A parked writer waits on `room`, not on the outbox, so closing the outbox alone would
        // not end it.
        wake_writer();
        auto reason = *failure;
        // The waiters are answered outside the lock, so one that goes on to call send() does not
        // meet a mutex still held here. They were moved out of `waiting` first, so none is
        // answered twice.
        lock.unlock();
        for (auto& [id, reply] : dropped) std::move(reply).send(std::unexpected(reason));
    }

    // Takes one packet without its length and hands the rest of it to the request with the same
    // id; replies may come in another order than the requests. An unknown id, such as a second
    // reply to one request, cannot be matched and fails the whole client.
    void deliver(std::string_view packet_bytes) {
        ssh::WireReader in(packet_bytes);
        auto type = in.byte();
        auto id = in.uint32();
        if (!type || !id) return fail_all(bad_reply().error());
        std::unique_lock lock(mutex);
        auto found = waiting.find(*id);
        if (found == waiting.end()) {
            // fail_all locks the same mutex, which is not recursive.
            lock.unlock();
            return fail_all(bad_reply().error());
        }
        auto reply = std::move(found->second);
        waiting.erase(found);
        --unanswered;
        wake_writer();
        lock.unlock();
        // A reply nobody waits for any more is dropped here.
        std::move(reply).send(Reply{*type, std::string(in.rest())});
    }
};

namespace {

// Reads one whole packet (without its length) into `packet`, from the bytes
// already in `buffer` and then from the stream.
asio::awaitable<Status> read_packet(Transport& transport, std::string& buffer, std::string& packet) {
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        if (buffer.size() >= 4) {
            ssh::WireReader in(buffer);
            const std::uint32_t length = *in.uint32();
            // The type byte is part of the length, so zero cannot be a packet. Checking the length
            // before collecting the body also bounds how far `buffer` grows for one packet.
            if (length == 0 || length > kMaxIncomingPacket) {
                co_return fail(i18n::tr("пакет SFTP слишком большой ({n} байт)", {{"n", std::to_string(length)}}));
            }
            if (buffer.size() - 4 >= length) {
                packet.assign(buffer, 4, length);
                // Bytes after this packet stay in the buffer for the next call. With a length of
                // 15, the first 19 bytes go and a packet that came in the same read is kept.
                buffer.erase(0, 4 + std::size_t{length});
                co_return Status{};
            }
        }
        auto n = co_await transport.read_some(chunk);
        if (n == 0) co_return fail(i18n::tr("канал закрыт"));
        buffer.append(chunk.data(), n);
    }
}

// The only reader after the handshake. `buffer` brings along what start() had already read beyond
// the VERSION packet.
asio::awaitable<void> run_reader(std::shared_ptr<SftpClient::State> state, std::string buffer) {
    std::string packet;
    for (;;) {
        auto got = co_await read_packet(*state->transport, buffer, packet);
        if (!got) {
            state->fail_all(got.error());
            co_await state->transport->close();
            co_return;
        }
        // This may fail the client without ending the loop. The writer then ends and closes the
        // transport, which makes the next read fail.
        state->deliver(packet);
    }
}

// How many more requests may be written now; parks the writer until a
// reply makes room. Nothing once the client has failed.
asio::awaitable<std::size_t> room_to_write(SftpClient::State& state, runtime::Receiver<char>& room) {
    for (;;) {
        {
            std::lock_guard lock(state.mutex);
            if (state.failure) co_return 0;
            // With 60 unanswered requests this returns 4. The result is at least 1 here, so zero
            // is left to mean failure.
            if (state.unanswered < kMaxUnanswered) co_return kMaxUnanswered - state.unanswered;
            // Set under the same lock as the test above, so a reply cannot slip in between
            // unnoticed. The loop tests again after waking, since the wake-up may also mean
            // failure.
            state.writer_parked = true;
        }
        co_await room.receive();
    }
}

asio::awaitable<void> run_writer(std::shared_ptr<SftpClient::State> state, runtime::Receiver<std::string> queue,
                                 runtime::Receiver<char> room) {
    while (auto first = co_await queue.receive()) {
        auto free = co_await room_to_write(*state, room);
        // The packet just taken is dropped; fail_all has already answered its waiter.
        if (free == 0) break;
        std::string batch = std::move(*first);
        std::size_t count = 1;
        // Both limits are tested before a packet is added, so the count cannot pass `free`, but
        // the batch may exceed kWriteBatch by part of one packet. Only packets already queued are
        // taken; the writer does not wait to fill a batch.
        while (count < free && batch.size() < kWriteBatch) {
            auto next = queue.try_receive();
            if (!next) break;
            batch += *next;
            ++count;
        }
        {
            // Counted before the write: a reply may come back before it returns.
            std::lock_guard lock(state->mutex);
            state->unanswered += count;
        }
        auto written = co_await state->transport->write(batch);
        if (!written) {
            state->fail_all(written.error());
            break;
        }
    }
    // Every handle is gone, or the client failed: the reader sees the end.
    co_await state->transport->close();
}

// Picks a request size from the server's limits, where zero means none was given. With only a
// packet length of 262144, 1024 bytes are left for the fields around the data, giving 261120
// before the cap. If that yields nothing either, the default is used.
std::uint32_t request_length(std::uint64_t announced, std::uint64_t packet_length) {
    if (announced == 0 && packet_length > 1024) announced = packet_length - 1024;
    if (announced == 0) return ClientLimits{}.read_length;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(announced, kMaxRequestLength));
}

}  // namespace

// The handshake talks to the transport directly, before the reader and writer exist, and closes it
// itself on failure. After they are spawned, returning an error is enough: the client is destroyed
// and its outbox closes.
asio::awaitable<Result<std::shared_ptr<SftpClient>>> SftpClient::start(std::unique_ptr<Transport> transport) {
    auto state = std::make_shared<State>();
    state->transport = std::move(transport);
    std::string init;
    ssh::put_uint32(init, kVersion);
    if (auto sent = co_await state->transport->write(frame(packet::INIT, std::nullopt, init)); !sent) {
        co_await state->transport->close();
        co_return std::unexpected(sent.error());
    }
    std::string buffer, version_packet;
    if (auto got = co_await read_packet(*state->transport, buffer, version_packet); !got) {
        co_await state->transport->close();
        co_return std::unexpected(got.error());
    }
    ssh::WireReader in(version_packet);
    auto type = in.byte();
    auto version = in.uint32();
    if (type != packet::VERSION || version != kVersion) {
        co_await state->transport->close();
        co_return bad_reply();
    }
    while (!in.empty()) {
        auto name = in.string();
        auto data = name ? in.string() : std::nullopt;
        // A cut-off pair ends the list without failing the connection; the pairs before it are
        // kept.
        if (!data) break;
        state->extensions.emplace_back(std::string(*name), std::string(*data));
    }

    auto [outbox, queue] = runtime::make_channel<std::string>();
    state->outbox = std::move(outbox);
    auto [room, room_signal] = runtime::make_channel<char>();
    state->room = std::move(room);
    auto executor = co_await asio::this_coro::executor;
    // The coroutines hold the state and not the client. Holding the client would keep it alive,
    // and the outbox would not close when its last user lets go.
    asio::co_spawn(executor, run_reader(state, std::move(buffer)), asio::detached);
    asio::co_spawn(executor, run_writer(state, std::move(queue), std::move(room_signal)), asio::detached);
    std::shared_ptr<SftpClient> client(new SftpClient(state));

    if (client->has_extension("limits@openssh.com", "1")) {
        auto reply = co_await client->call(packet::EXTENDED, path_body("limits@openssh.com"));
        if (!reply) co_return std::unexpected(reply.error());
        // Another reply type, such as a STATUS refusing the request, leaves the default limits in
        // place.
        if (reply->type == packet::EXTENDED_REPLY) {
            ssh::WireReader limits(reply->body);
            auto packet_length = read_uint64(limits);
            auto read_length = read_uint64(limits);
            auto write_length = read_uint64(limits);
            // The three fields have the same width and are read in order, so a third one that is
            // present proves the two before it.
            if (!write_length) co_return bad_reply();
            state->limits.read_length = request_length(*read_length, *packet_length);
            state->limits.write_length = request_length(*write_length, *packet_length);
        }
    }
    co_return client;
}

SftpClient::~SftpClient() {
    std::lock_guard lock(state_->mutex);
    state_->outbox.reset();
}

// Waits for a turn to copy a file. The turn goes back when the last copy of the returned slot's
// pointer is gone, so the caller has to keep the slot for as long as it copies.
asio::awaitable<FileSlot> SftpClient::file_slot() {
    // A shared_ptr built with a deleter calls it even for a null pointer, so no object is needed.
    // The deleter holds the state, which keeps return_slot valid after the client is gone.
    auto release = [state = state_](void*) { state->return_slot(); };
    std::optional<PendingSlot> turn;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->free_slots > 0) {
            --state_->free_slots;
            co_return FileSlot(std::shared_ptr<void>(nullptr, release));
        }
        auto [handed, pending] = runtime::make_oneshot<char>();
        state_->slot_waiters.push_back(std::move(handed));
        turn.emplace(std::move(pending));
    }
    // Handed over by return_slot; the state outlives the wait (we hold it).
    co_await turn->receive();
    co_return FileSlot(std::shared_ptr<void>(nullptr, release));
}

const ClientLimits& SftpClient::limits() const { return state_->limits; }

bool SftpClient::has_extension(std::string_view name, std::string_view version) const {
    return std::ranges::any_of(state_->extensions, [&](const auto& e) { return e.first == name && e.second == version; });
}

// Does not wait: the packet is queued and the caller gets the receiving end, so it can have
// several requests under way before it awaits the first.
PendingReply SftpClient::send(std::uint8_t type, std::string body) {
    auto [reply, pending] = runtime::make_oneshot<Result<Reply>>();
    std::unique_lock lock(state_->mutex);
    if (state_->failure) {
        auto reason = *state_->failure;
        lock.unlock();
        std::move(reply).send(std::unexpected(std::move(reason)));
        return std::move(pending);
    }
    const auto id = state_->next_id++;
    // Registered before the packet is queued, and both under one lock. A reply therefore finds its
    // entry, and fail_all cannot run between the two steps and miss the request.
    state_->waiting.emplace(id, std::move(reply));
    state_->outbox.send(frame(type, id, body));
    return std::move(pending);
}

asio::awaitable<Result<Reply>> SftpClient::wait(PendingReply pending) {
    auto reply = co_await pending.receive();
    // Empty when the sending end was destroyed without an answer; the caller sees that as a closed
    // channel.
    if (!reply) co_return fail(i18n::tr("канал закрыт"));
    co_return std::move(*reply);
}

asio::awaitable<Result<Reply>> SftpClient::call(std::uint8_t type, std::string body) {
    co_return co_await wait(send(type, std::move(body)));
}

asio::awaitable<Result<std::string>> SftpClient::realpath(std::string path) {
    auto reply = co_await call(packet::REALPATH, path_body(path));
    auto names = expect_names(reply);
    if (!names) co_return std::unexpected(names.error());
    // The answer comes as a NAME reply, of which the first record is used. An end-of-file status
    // or an empty list holds no path and is a broken reply here.
    if (!*names || (*names)->empty()) co_return bad_reply();
    co_return std::move((**names)[0].name);
}

asio::awaitable<Result<Attributes>> SftpClient::stat(std::string path) {
    co_return expect_attrs(co_await call(packet::STAT, path_body(path)));
}

asio::awaitable<Result<Attributes>> SftpClient::lstat(std::string path) {
    co_return expect_attrs(co_await call(packet::LSTAT, path_body(path)));
}

asio::awaitable<Result<std::optional<Attributes>>> SftpClient::lstat_if_exists(std::string path) {
    auto reply = co_await call(packet::LSTAT, path_body(path));
    if (reply) {
        // Only this status means that the path is absent. Others, such as a denied permission,
        // stay errors, so a caller does not take a file it may not see for a missing one.
        if (auto status = status_of(*reply); status && status->code == status::NO_SUCH_FILE)
            co_return std::optional<Attributes>();
    }
    auto attrs = expect_attrs(reply);
    if (!attrs) co_return std::unexpected(attrs.error());
    co_return std::optional(*attrs);
}

asio::awaitable<Result<std::string>> SftpClient::readlink(std::string path) {
    auto names = expect_names(co_await call(packet::READLINK, path_body(path)));
    if (!names) co_return std::unexpected(names.error());
    if (!*names || (*names)->empty()) co_return bad_reply();
    co_return std::move((**names)[0].name);
}

asio::awaitable<Result<RemoteFile>> SftpClient::open(std::string path, std::uint32_t pflags, Attributes attrs) {
    co_return co_await open_reply(open_request(path, pflags, attrs));
}

// Split from open_reply so that a caller can send further requests before it waits for the handle.
PendingReply SftpClient::open_request(std::string_view path, std::uint32_t pflags, const Attributes& attrs) {
    auto body = path_body(path);
    ssh::put_uint32(body, pflags);
    put_attributes(body, attrs);
    return send(packet::OPEN, std::move(body));
}

asio::awaitable<Result<RemoteFile>> SftpClient::open_reply(PendingReply pending) {
    // Handles are at most 256 bytes long.
    auto handle = expect_string(co_await wait(std::move(pending)), packet::HANDLE, 256);
    if (!handle) co_return std::unexpected(handle.error());
    // The file shares ownership of the client, so the connection stays up while a handle is open.
    co_return RemoteFile(shared_from_this(), std::move(*handle));
}

asio::awaitable<Result<std::vector<NameRecord>>> SftpClient::read_dir(std::string path,
                                                                       std::function<Status()> check) {
    auto handle = expect_string(co_await call(packet::OPENDIR, path_body(path)), packet::HANDLE, 256);
    if (!handle) co_return std::unexpected(handle.error());
    // Owns the handle, so the early returns below still send a CLOSE through its destructor.
    RemoteFile folder(shared_from_this(), *handle);
    std::vector<NameRecord> all;
    for (;;) {
        auto names = expect_names(co_await call(packet::READDIR, path_body(*handle)));
        if (!names) co_return std::unexpected(names.error());
        if (!*names) break;
        // Tested before the batch is added, so `all` does not grow beyond the limit however long
        // the server goes on.
        if (all.size() + (*names)->size() > kMaxListingEntries) co_return fail(i18n::tr("слишком много записей в каталоге"));
        std::ranges::move(**names, std::back_inserter(all));
        // Runs after each batch, which lets a caller stop a long listing between two requests.
        if (check) {
            if (auto ok = check(); !ok) co_return std::unexpected(std::move(ok.error()));
        }
    }
    // On the normal path the CLOSE is awaited, and its failure fails the listing although all
    // names have arrived.
    if (auto closed = co_await folder.close(); !closed) co_return std::unexpected(closed.error());
    co_return all;
}

asio::awaitable<Status> SftpClient::setstat(std::string path, Attributes attrs) {
    auto body = path_body(path);
    put_attributes(body, attrs);
    co_return expect_ok(co_await call(packet::SETSTAT, std::move(body)));
}

asio::awaitable<Status> SftpClient::mkdir(std::string path, Attributes attrs) {
    auto body = path_body(path);
    put_attributes(body, attrs);
    co_return expect_ok(co_await call(packet::MKDIR, std::move(body)));
}

asio::awaitable<Status> SftpClient::rmdir(std::string path) {
    co_return expect_ok(co_await call(packet::RMDIR, path_body(path)));
}

asio::awaitable<Status> SftpClient::remove(std::string path) {
    co_return expect_ok(co_await call(packet::REMOVE, path_body(path)));
}

asio::awaitable<Status> SftpClient::rename(std::string from, std::string to) {
    auto body = path_body(from);
    ssh::put_string(body, to);
    co_return expect_ok(co_await call(packet::RENAME, std::move(body)));
}

// An extended request carries the extension's name as its first string, followed by the fields of
// that extension. has_extension tells beforehand whether the server announced it.
asio::awaitable<Status> SftpClient::posix_rename(std::string from, std::string to) {
    auto body = path_body("posix-rename@openssh.com");
    ssh::put_string(body, from);
    ssh::put_string(body, to);
    co_return expect_ok(co_await call(packet::EXTENDED, std::move(body)));
}

Status expect_ok(const Result<Reply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    auto status = status_of(*reply);
    // Success needs an explicit STATUS of OK; a reply of another type is an error, even if it is
    // well formed.
    if (!status) return bad_reply();
    if (status->code != status::OK) return fail(status->text);
    return {};
}

// ---- RemoteFile ----

RemoteFile& RemoteFile::operator=(RemoteFile&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed first, or it would stay open on the server. Moving
        // client_ leaves `other` empty, so its destructor sends nothing.
        close_unwaited();
        client_ = std::move(other.client_);
        handle_ = std::move(other.handle_);
    }
    return *this;
}

RemoteFile::~RemoteFile() { close_unwaited(); }

void RemoteFile::close_unwaited() {
    if (!client_) return;
    // The receiving end is dropped, so the outcome is not seen; deliver() still matches the reply
    // and discards it. The CLOSE is queued before the reference goes, since that may be the last
    // one and close the outbox.
    client_->send(packet::CLOSE, path_body(handle_));
    client_.reset();
}

PendingReply RemoteFile::read_request(std::uint64_t offset, std::uint32_t length) {
    auto body = path_body(handle_);
    put_uint64(body, offset);
    ssh::put_uint32(body, length);
    return client_->send(packet::READ, std::move(body));
}

PendingReply RemoteFile::write_request(std::uint64_t offset, std::string_view data) {
    std::string body;
    // The 16 bytes are the handle's length, the offset and the data's length: 4 + 8 + 4. A 4-byte
    // handle with 32768 bytes of data makes a body of 32788, built without growing the string.
    body.reserve(handle_.size() + data.size() + 16);
    ssh::put_string(body, handle_);
    put_uint64(body, offset);
    ssh::put_string(body, data);
    return client_->send(packet::WRITE, std::move(body));
}

Result<std::optional<std::string>> RemoteFile::read_reply(Result<Reply> reply, std::uint32_t asked) {
    if (!reply) return std::unexpected(reply.error());
    if (auto status = status_of(*reply); status && status->code == status::END_OF_FILE)
        return std::optional<std::string>();
    if (reply->type != packet::DATA) return unexpected_reply(*reply);
    ssh::WireReader in(reply->body);
    auto data = in.string();
    // A reply shorter than asked is accepted: of 32768 bytes asked, 1000 may come, and the rest
    // needs another request. An empty one is refused, so a reading loop gets at least one byte or
    // an end, and more than asked would run into the next range.
    if (!data || data->empty() || data->size() > asked) return bad_reply();
    return std::optional<std::string>(std::string(*data));
}

Status RemoteFile::write_reply(Result<Reply> reply) { return expect_ok(reply); }

asio::awaitable<Result<Attributes>> RemoteFile::fstat() {
    co_return expect_attrs(co_await client_->call(packet::FSTAT, path_body(handle_)));
}

asio::awaitable<Status> RemoteFile::fsync() {
    auto body = path_body("fsync@openssh.com");
    ssh::put_string(body, handle_);
    co_return expect_ok(co_await client_->call(packet::EXTENDED, std::move(body)));
}

asio::awaitable<Status> RemoteFile::close() {
    if (!client_) co_return Status{};
    // Moving the client out marks the file as closed before the wait, so neither the destructor
    // nor a second close() sends another CLOSE. That holds even if the server reports an error.
    auto client = std::move(client_);
    co_return expect_ok(co_await client->call(packet::CLOSE, path_body(handle_)));
}

}  // namespace skelvane::sftp
