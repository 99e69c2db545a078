#pragma once
// Our SFTP version 3 client over one byte stream (an SSH channel running the
// "sftp" subsystem). One client serves many tasks at once: each request gets
// an id and a one-shot reply; a writer task sends the queued packets in
// order, a reader task matches each reply to its id. Requests can be sent
// without waiting, so a transfer keeps many in flight. When the stream ends
// or the server breaks the protocol, every waiting request fails at once with
// that error, and so does every later one.
//
// The client lives while any handle (shared_ptr) to it lives; dropping the
// last one sends what is queued and closes the stream.
//
// At most 64 requests are written and not yet answered (more wait in the
// queue until replies make room), and at most kFilesAtOnce files are copied
// at once by all the transfers of one client (file_slot).
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "runtime/channels.hpp"
#include "sftp/protocol.hpp"
#include "ssh/channel.hpp"

namespace skelvane::sftp {

// The byte stream the client runs over. One reader and one writer at a time.
class Transport {
public:
    virtual ~Transport() = default;
    // At most buffer.size() bytes; 0 once the stream has ended.
    virtual asio::awaitable<std::size_t> read_some(std::span<char> buffer) = 0;
    virtual asio::awaitable<Status> write(std::span<const char> bytes) = 0;
    virtual asio::awaitable<void> close() = 0;
};

std::unique_ptr<Transport> channel_transport(ssh::Channel channel);

// A reply: its packet type and the bytes after the request id.
struct Reply {
    std::uint8_t type = 0;
    std::string body;
};
using PendingReply = runtime::OneShotReceiver<Result<Reply>>;

// Request sizes the server accepts.
struct ClientLimits {
    std::uint32_t read_length = 32768;
    std::uint32_t write_length = 32768;
};

// Largest packet accepted from the server; more fails the client.
inline constexpr std::uint32_t kMaxIncomingPacket = 1u << 20;
// Largest read or write request we make, whatever the server allows.
inline constexpr std::uint32_t kMaxRequestLength = 256 * 1024;
// Entries of one folder listing at most.
inline constexpr std::size_t kMaxListingEntries = 500000;

// Files copied at once through one client at most, whatever the number of
// transfers: each file holds a buffer, and a thousand dropped files must not
// hold a thousand.
inline constexpr std::size_t kFilesAtOnce = 16;

// A turn to copy one file; given back when the last copy of it is dropped.
class FileSlot {
public:
    FileSlot() = default;
    explicit FileSlot(std::shared_ptr<void> held) : held_(std::move(held)) {}

private:
    std::shared_ptr<void> held_;
};

class RemoteFile;

class SftpClient : public std::enable_shared_from_this<SftpClient> {
public:
    // Sends INIT, reads VERSION (3) and its extensions, then asks for the
    // server's limits when it offers limits@openssh.com "1". The reader and
    // writer tasks run on the calling coroutine's executor.
    static asio::awaitable<Result<std::shared_ptr<SftpClient>>> start(std::unique_ptr<Transport> transport);
    ~SftpClient();
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    const ClientLimits& limits() const;
    // Whether the server announced the extension with this version text.
    bool has_extension(std::string_view name, std::string_view version) const;

    // Waits until fewer than kFilesAtOnce files are being copied; first come,
    // first served.
    asio::awaitable<FileSlot> file_slot();

    // Queues one request (`body` follows the id) and returns its reply to
    // come. Any thread. Dropping the returned value drops the reply.
    PendingReply send(std::uint8_t type, std::string body);
    static asio::awaitable<Result<Reply>> wait(PendingReply pending);
    asio::awaitable<Result<Reply>> call(std::uint8_t type, std::string body);

    // Requests. Failures carry the server's status text.
    asio::awaitable<Result<std::string>> realpath(std::string path);
    asio::awaitable<Result<Attributes>> stat(std::string path);
    asio::awaitable<Result<Attributes>> lstat(std::string path);
    // Nothing when the server answers "no such file".
    asio::awaitable<Result<std::optional<Attributes>>> lstat_if_exists(std::string path);
    asio::awaitable<Result<std::string>> readlink(std::string path);
    asio::awaitable<Result<RemoteFile>> open(std::string path, std::uint32_t pflags, Attributes attrs = {});
    // The same in two steps, so that other requests can go out meanwhile.
    PendingReply open_request(std::string_view path, std::uint32_t pflags, const Attributes& attrs = {});
    asio::awaitable<Result<RemoteFile>> open_reply(PendingReply pending);
    // OPENDIR, READDIR to the end, CLOSE. `check`, when given, is asked
    // after each READDIR reply; its failure ends the listing (a cancelled
    // transfer must not wait for a folder that keeps sending names).
    asio::awaitable<Result<std::vector<NameRecord>>> read_dir(std::string path,
                                                              std::function<Status()> check = {});
    asio::awaitable<Status> setstat(std::string path, Attributes attrs);
    asio::awaitable<Status> mkdir(std::string path, Attributes attrs = {});
    asio::awaitable<Status> rmdir(std::string path);
    asio::awaitable<Status> remove(std::string path);
    // Plain RENAME: the server refuses an existing target.
    asio::awaitable<Status> rename(std::string from, std::string to);
    // posix-rename@openssh.com: replaces the target; only when offered.
    asio::awaitable<Status> posix_rename(std::string from, std::string to);

    struct State;

private:
    explicit SftpClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// An open remote file or folder handle. Closed by close(); a handle let go
// while still open is closed without waiting for the answer.
class RemoteFile {
public:
    RemoteFile() = default;
    RemoteFile(std::shared_ptr<SftpClient> client, std::string handle)
        : client_(std::move(client)), handle_(std::move(handle)) {}
    RemoteFile(RemoteFile&& other) noexcept = default;
    RemoteFile& operator=(RemoteFile&& other) noexcept;
    ~RemoteFile();

    SftpClient& client() const { return *client_; }

    PendingReply read_request(std::uint64_t offset, std::uint32_t length);
    PendingReply write_request(std::uint64_t offset, std::string_view data);
    // The bytes read, nothing at the end of the file. More bytes than asked
    // for, or none, is a protocol error.
    static Result<std::optional<std::string>> read_reply(Result<Reply> reply, std::uint32_t asked);
    static Status write_reply(Result<Reply> reply);

    asio::awaitable<Result<Attributes>> fstat();
    // fsync@openssh.com; only when offered.
    asio::awaitable<Status> fsync();
    asio::awaitable<Status> close();

private:
    void close_unwaited();

    std::shared_ptr<SftpClient> client_;
    std::string handle_;
};

// What a status or another reply means for a request that expects only
// success, a handle, attributes, names or data.
Status expect_ok(const Result<Reply>& reply);

}  // namespace skelvane::sftp
