// The client against a scripted server in memory: what a broken or hostile
// server sends ends in a clear error, never a crash, a hang or memory
// without bound.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <gtest/gtest.h>

#include <asio/detached.hpp>

#include <functional>
#include <thread>

#include "runtime/io_runtime.hpp"
#include "fixtures/temp_dir.hpp"
#include "sftp/client.hpp"
#include "sftp/download.hpp"
#include "sftp/listing.hpp"
#include "sftp/remote_files.hpp"

namespace skelvane::sftp {
namespace {

// The length field counts the type byte, the id if there is one, and the body, but not its own
// four bytes. A packet with an id and a 10-byte body announces 1 + 4 + 10 = 15. The id is optional
// because VERSION has none.
std::string packet(std::uint8_t type, std::optional<std::uint32_t> id, std::string_view body) {
    std::string out;
    ssh::put_uint32(out, static_cast<std::uint32_t>(1 + (id ? 4 : 0) + body.size()));
    ssh::put_byte(out, type);
    if (id) ssh::put_uint32(out, *id);
    out.append(body);
    return out;
}

// Code, message and language tag, in the order the protocol wants, with the tag left empty. OK
// also carries the text "Failure", so the code alone tells success here.
std::string status_body(std::uint32_t code) {
    std::string body;
    ssh::put_uint32(body, code);
    ssh::put_string(body, code == status::END_OF_FILE ? "End of file" : "Failure");
    ssh::put_string(body, "");
    return body;
}

// One length-prefixed string is the whole body of a HANDLE or DATA reply, and of a STAT request,
// so both sides of the tests use this.
std::string string_body(std::string_view value) {
    std::string body;
    ssh::put_string(body, value);
    return body;
}

// Answers each request of the client with what `answer` makes of it.
using Answer = std::function<std::string(std::uint8_t type, std::uint32_t id, ssh::WireReader body)>;

// Stands in for the connection below the client, with no socket or thread. The client's write cuts
// its bytes into requests and asks the script for replies, which travel through a channel to the
// client's read_some. Replies therefore arrive in the order they were sent, whichever request they
// belong to.
class ScriptedServer final : public Transport {
public:
    // Both ends of the channel stay in this object: write and send_to_client feed one, read_some
    // drains the other.
    explicit ScriptedServer(Answer answer) : answer_(std::move(answer)) {
        auto [to_client, from_server] = runtime::make_channel<std::string>();
        to_client_ = std::move(to_client);
        from_server_ = std::move(from_server);
    }
    // Waits only when the last message is used up, and hands out a message larger than the buffer
    // over several calls. The loop also passes over an empty message, since returning 0 for it
    // would look like the end of the stream.
    asio::awaitable<std::size_t> read_some(std::span<char> buffer) override {
        while (pending_.empty()) {
            auto more = co_await from_server_.receive();
            if (!more) co_return 0;
            pending_ = std::move(*more);
        }
        const auto n = std::min(buffer.size(), pending_.size());
        std::copy_n(pending_.data(), n, buffer.data());
        pending_.erase(0, n);
        co_return n;
    }
    // One call may bring part of a packet or several packets, so bytes gather in received_ until a
    // whole one is there. The script runs inside this call, before the client's write completes.
    asio::awaitable<Status> write(std::span<const char> bytes) override {
        received_.append(bytes.data(), bytes.size());
        while (received_.size() >= 4) {
            ssh::WireReader head(received_);
            // The length leaves out its own four bytes, so a packet announcing 5 is whole once 9
            // bytes are there.
            const auto length = *head.uint32();
            if (received_.size() < 4 + length) break;
            ssh::WireReader in(std::string_view(received_).substr(4, length));
            const auto type = *in.byte();
            // In INIT this place holds the client's protocol version and not an id, so the script
            // must look at the type first.
            const auto id = *in.uint32();
            auto reply = answer_(type, id, in);
            // The reader given to the script looks into received_, so the bytes may go only after
            // the script has returned.
            received_.erase(0, 4 + length);
            // An empty reply means silence: the request stays unanswered, which is how tests hold
            // a reply back.
            if (!reply.empty()) to_client_.send(std::move(reply));
        }
        co_return Status{};
    }
    // Dropping the sender is what ends the stream: receive then yields nothing and read_some
    // returns 0.
    asio::awaitable<void> close() override {
        to_client_.reset();
        co_return;
    }
    // Bytes for the client beside what `answer` sends (replies held back).
    void send_to_client(std::string bytes) { to_client_.send(std::move(bytes)); }

private:
    Answer answer_;
    std::string received_, pending_;
    runtime::Sender<std::string> to_client_;
    runtime::Receiver<std::string> from_server_;
};

// VERSION 3 for INIT; everything else to `answer`.
Answer server(Answer answer) {
    return [answer](std::uint8_t type, std::uint32_t id, ssh::WireReader body) {
        // The handshake is settled here so that a script sees just the requests that follow it.
        // The reply has no id because INIT carries none.
        if (type == packet::INIT) {
            std::string version;
            ssh::put_uint32(version, 3);
            return packet(packet::VERSION, std::nullopt, version);
        }
        return answer(type, id, body);
    };
}

// Drives one coroutine to its end on an io_context of its own, in the calling thread. The future
// is read after io.run has returned, and get also passes on an exception thrown in the task.
template <class T>
T run(asio::awaitable<T> task) {
    asio::io_context io;
    auto result = asio::co_spawn(io, std::move(task), asio::use_future);
    io.run();
    return result.get();
}

// Starts a client on the scripted server and runs `use` with it.
template <class T>
T with_client(Answer answer, std::function<asio::awaitable<T>(std::shared_ptr<SftpClient>)> use) {
    // The script and the callback are passed as parameters and not captured, so the coroutine's
    // own frame owns them and does not depend on the lambda object.
    return run([](Answer answer, std::function<asio::awaitable<T>(std::shared_ptr<SftpClient>)> use) -> asio::awaitable<T> {
        auto client = co_await SftpClient::start(std::make_unique<ScriptedServer>(server(std::move(answer))));
        EXPECT_TRUE(client);
        co_return co_await use(*client);
    }(std::move(answer), std::move(use)));
}

// Sends two requests in turn and returns the error text of the first. The second must fail too,
// because a broken reply ends the whole client and not just the request it answered.
std::string stat_error(Answer answer) {
    std::function<asio::awaitable<std::string>(std::shared_ptr<SftpClient>)> use =
        [](std::shared_ptr<SftpClient> c) -> asio::awaitable<std::string> {
        auto first = co_await c->stat("/a");
        auto second = co_await c->stat("/b");
        EXPECT_FALSE(second);
        co_return first ? std::string("success") : first.error().render();
    };
    return with_client(std::move(answer), use);
}

TEST(HostileServer, BrokenRepliesFailTheClient) {
    struct Case {
        const char* what;
        Answer answer;
        std::string error;
    };
    // The first case announces 0x7fffffff = 2147483647 bytes and sends one more byte, so the
    // client must refuse it on the length alone. Zero is refused as well, since a packet has at
    // least its type byte. An id raised by 1000 matches no waiting request. The cut attributes set
    // the size flag, which calls for 8 bytes, but only 2 follow.
    const std::vector<Case> cases{
        {"huge length",
         [](std::uint8_t, std::uint32_t, ssh::WireReader) { return std::string("\x7f\xff\xff\xff\x65", 5); },
         "пакет SFTP слишком большой (2147483647 байт)"},
        {"zero length", [](std::uint8_t, std::uint32_t, ssh::WireReader) { return std::string(4, '\0'); },
         "пакет SFTP слишком большой (0 байт)"},
        {"unknown id",
         [](std::uint8_t, std::uint32_t id, ssh::WireReader) {
             return packet(packet::STATUS, id + 1000, status_body(status::OK));
         },
         "неверный ответ сервера SFTP"},
        {"truncated attributes",
         [](std::uint8_t, std::uint32_t id, ssh::WireReader) {
             return packet(packet::ATTRS, id, std::string("\0\0\0\x01\0\0", 6));
         },
         "неверный ответ сервера SFTP"},
    };
    for (const auto& c : cases) {
        Answer answer = c.answer;
        EXPECT_EQ(stat_error(answer), c.error) << c.what;
    }
}

// The server ends the stream: the request waiting fails, and so does the next.
TEST(HostileServer, AnEndedStreamFailsEveryRequest) {
    auto silent = [](std::uint8_t type, std::uint32_t, ssh::WireReader) {
        // Half a length, then the end.
        return type == packet::STAT ? std::string("\0\0", 2) : std::string();
    };
    auto outcome = run([](Answer answer) -> asio::awaitable<std::string> {
        auto transport = std::make_unique<ScriptedServer>(server(std::move(answer)));
        // The client takes ownership of the transport, so this pointer is kept to close the
        // server's side. It is valid only while the client still holds the transport.
        auto* raw = transport.get();
        auto client = co_await SftpClient::start(std::move(transport));
        // Sent without waiting, so that the stream can be closed while this request is still open.
        // Waiting here would block, because half a length completes no reply.
        auto pending = (*client)->send(packet::STAT, string_body("/"));
        co_await raw->close();
        auto first = co_await SftpClient::wait(std::move(pending));
        auto second = co_await (*client)->stat("/");
        co_return (first ? std::string("success") : first.error().render()) + " | " +
            (second ? std::string("success") : second.error().render());
    }(silent));
    EXPECT_EQ(outcome, "канал закрыт | канал закрыт");
}

// A folder whose listing never ends; every other path is a folder too.
// `on_names` is told of each listing reply sent.
Answer endless_folder(std::function<void()> on_names = [] {}) {
    // No READDIR gets END_OF_FILE here, so the listing ends only by the client's own bound or by a
    // cancel. Requests without a case of their own, such as closing the handle, get OK.
    return [on_names](std::uint8_t type, std::uint32_t id, ssh::WireReader) {
        if (type == packet::OPENDIR) return packet(packet::HANDLE, id, string_body("h"));
        if (type == packet::STAT || type == packet::LSTAT) {
            std::string attrs;
            ssh::put_uint32(attrs, 0x4);  // permissions only
            // Octal mode: 040000 marks a folder and 0755 gives its access bits, so a stat of
            // whatever path reports a folder.
            ssh::put_uint32(attrs, 040755);
            return packet(packet::ATTRS, id, attrs);
        }
        if (type != packet::READDIR) return packet(packet::STATUS, id, status_body(status::OK));
        std::string names;
        ssh::put_uint32(names, 100);
        // An entry is a name, a long name and its attributes. Flags of 0 mean that no attribute
        // follows, so the listing itself does not tell the entry's kind.
        for (int i = 0; i < 100; ++i) {
            ssh::put_string(names, "n");
            ssh::put_string(names, "");
            ssh::put_uint32(names, 0);
        }
        on_names();
        return packet(packet::NAME, id, names);
    };
}

// A listing that never ends stops at its bound.
TEST(HostileServer, AnEndlessListingIsCut) {
    Answer endless = endless_folder();
    std::function<asio::awaitable<std::string>(std::shared_ptr<SftpClient>)> use =
        [](std::shared_ptr<SftpClient> c) -> asio::awaitable<std::string> {
        auto listed = co_await list_dir(c, "/d");
        co_return listed ? "success" : listed.error().render();
    };
    EXPECT_EQ(with_client(endless, use), "чтение /d: слишком много записей в каталоге");
}

// A download's size walk stops at the first listing reply after its cancel,
// not at the listing's bound.
TEST(HostileServer, ACancelStopsADownloadInsideAnEndlessListing) {
    testing::TempDir local;
    auto progress = std::make_shared<TransferProgress>();
    int replies = 0;
    // The hook runs before the reply is handed over, so the cancel is already set when the client
    // reads the fifth reply. The captured counter and progress outlive the client, because
    // with_client returns after the run is over.
    Answer endless = endless_folder([&] {
        if (++replies == 5) progress->cancelled = true;
    });
    std::function<asio::awaitable<std::string>(std::shared_ptr<SftpClient>)> use =
        [&](std::shared_ptr<SftpClient> c) -> asio::awaitable<std::string> {
        auto done = co_await download_paths(c, "/d", local / "d", progress);
        co_return done ? "success" : done.error().render();
    };
    EXPECT_EQ(with_client(endless, use), "Отменено");
    // A sixth reply would mean that another READDIR went out after the cancel. The empty local
    // folder below shows that the stop came before anything was created on disk.
    EXPECT_EQ(replies, 5);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

// Names that no real entry has, and that would name another path when
// joined to the folder, never reach a listing.
TEST(HostileServer, ListingsDropNamesThatAreNoEntry) {
    Answer odd = [](std::uint8_t type, std::uint32_t id, ssh::WireReader) {
        // Static, so it is shared by the copies of this script and keeps its value between calls:
        // the script serves one listing.
        static bool listed = false;
        if (type == packet::OPENDIR) return packet(packet::HANDLE, id, string_body("h"));
        // For the first READDIR exchange returns false and the names go out; the second finds true
        // and gets END_OF_FILE. The type is tested first, so other requests leave the flag alone.
        if (type != packet::READDIR || std::exchange(listed, true))
            return packet(packet::STATUS, id, status_body(type == packet::READDIR ? status::END_OF_FILE : status::OK));
        // The explicit length 4 keeps the NUL inside the name; without it the string would stop
        // after "n".
        const std::vector<std::string> names{".", "..", "../../.bashrc", "a/b", "", std::string("n\0ul", 4), "ok"};
        std::string body;
        ssh::put_uint32(body, static_cast<std::uint32_t>(names.size()));
        for (const auto& name : names) {
            ssh::put_string(body, name);
            ssh::put_string(body, "");
            ssh::put_uint32(body, 0);
        }
        return packet(packet::NAME, id, body);
    };
    std::function<asio::awaitable<std::string>(std::shared_ptr<SftpClient>)> use =
        [](std::shared_ptr<SftpClient> c) -> asio::awaitable<std::string> {
        auto listed = co_await list_dir(c, "/d");
        if (!listed) co_return listed.error().render();
        std::string names;
        for (const auto& e : *listed) names += e.path + ";";
        co_return names;
    };
    EXPECT_EQ(with_client(odd, use), "/d/ok;");
}

// A file of 300000 bytes; the server gives at most `piece` bytes a read,
// or more than asked, or an empty DATA.
Answer file_server(std::size_t piece, std::string_view misbehave = "") {
    // `misbehave` is held as a view, so callers must pass text that outlives the script, as the
    // string literals in the tests do.
    return [piece, misbehave](std::uint8_t type, std::uint32_t id, ssh::WireReader body) {
        // Counting numbers, "0 1 2 ...", make the text differ from place to place, so a piece put
        // at the wrong offset shows up in a comparison. Being static, the same content is served
        // by every script made here.
        static const std::string content = [] {
            std::string c;
            for (int i = 0; c.size() < 300000; ++i) c += std::to_string(i) + " ";
            return c.substr(0, 300000);
        }();
        if (type == packet::STAT) {
            std::string attrs;
            // Flag 1 announces the size alone, which follows as 64 bits.
            ssh::put_uint32(attrs, 1);
            put_uint64(attrs, content.size());
            return packet(packet::ATTRS, id, attrs);
        }
        if (type == packet::OPEN) return packet(packet::HANDLE, id, string_body("f"));
        if (type == packet::READ) {
            // Skips the file handle, which comes before the offset and the length in a READ body.
            // The three must be read in this order.
            body.string();
            const auto offset = *read_uint64(body);
            const auto length = *body.uint32();
            // Checked before the misbehaviour, so reads past the end get a proper END_OF_FILE in
            // those scripts too.
            if (offset >= content.size()) return packet(packet::STATUS, id, status_body(status::END_OF_FILE));
            if (misbehave == "empty") return packet(packet::DATA, id, string_body(""));
            if (misbehave == "oversized") return packet(packet::DATA, id, string_body(std::string(length + 1, 'x')));
            // The reply is cut by the request, by `piece` and by the end of the content: a read of
            // 32768 at offset 299000 with a large piece gets the last 1000 bytes.
            return packet(packet::DATA, id, string_body(content.substr(offset, std::min<std::size_t>(length, piece))));
        }
        return packet(packet::STATUS, id, status_body(status::OK));
    };
}

// Gives back either the content or the error text, so one comparison covers both outcomes. The
// limit of 1 << 20 = 1048576 bytes is well above the 300000 served, so it plays no part in the
// failures.
std::string read_all(Answer answer) {
    std::function<asio::awaitable<std::string>(std::shared_ptr<SftpClient>)> use =
        [](std::shared_ptr<SftpClient> c) -> asio::awaitable<std::string> {
        auto read = co_await read_remote_file(c, "/f", 1 << 20);
        co_return read ? read->bytes : read.error().render();
    };
    return with_client(std::move(answer), use);
}

TEST(HostileServer, ShortReadsAreAskedAgainAndBadDataFails) {
    const auto whole = read_all(file_server(1 << 20));
    // Fatal, because the text is the reference for the next check, and an error message must not
    // take its place.
    ASSERT_EQ(whole.size(), 300000u);
    // At 1000 bytes a reply the file takes at least 300 replies, and the client has to ask again
    // for what each short one left out.
    EXPECT_EQ(read_all(file_server(1000)), whole);
    // An empty DATA must count as a broken reply: taken for a short read, it would be asked again
    // without end.
    EXPECT_EQ(read_all(file_server(1 << 20, "empty")), "неверный ответ сервера SFTP");
    EXPECT_EQ(read_all(file_server(1 << 20, "oversized")), "неверный ответ сервера SFTP");
}

// Sends the requests without awaiting them and stores their pending replies through the pointers,
// so the caller's variables must live until the coroutine is done. If the start fails, the client
// stays null, which the test checks before going on.
asio::awaitable<void> start_and_send(std::unique_ptr<Transport> server, std::shared_ptr<SftpClient>* client,
                                     std::vector<PendingReply>* replies, int count) {
    auto started = co_await SftpClient::start(std::move(server));
    if (!started) co_return;
    *client = *started;
    for (int i = 0; i < count; ++i) replies->push_back((*client)->send(packet::STAT, string_body("/x")));
}

// A server that answers nothing until told: the client writes 64 requests,
// then one more for each reply, until all have gone out. The io_context runs
// until nothing is left to do, so a request beyond the limit would be seen.
TEST(InMemoryServer, AtMost64RequestsGoUnanswered) {
    constexpr int kRequests = 200;
    std::vector<std::uint32_t> received;
    auto scripted = std::make_unique<ScriptedServer>(server([&](std::uint8_t, std::uint32_t id, ssh::WireReader) {
        received.push_back(id);
        return std::string();
    }));
    auto* peer = scripted.get();
    asio::io_context io;
    std::shared_ptr<SftpClient> client;
    std::vector<PendingReply> replies;
    asio::co_spawn(io, start_and_send(std::move(scripted), &client, &replies, kRequests), asio::detached);
    // poll runs what is ready and does not block. Repeating it until nothing ran means the client
    // has gone as far as it can before the counts are checked.
    const auto settle = [&] {
        while (io.poll() > 0) {
        }
    };
    settle();
    ASSERT_TRUE(client);
    EXPECT_EQ(received.size(), 64u);
    // One reply frees one place: after 1 reply 65 requests have arrived, after 136 all 200, and
    // from then on the count stands still. `received` grows during the loop, so its size is read
    // anew each round.
    for (std::size_t answered = 0; answered < received.size();) {
        peer->send_to_client(packet(packet::STATUS, received[answered++], status_body(status::OK)));
        settle();
        ASSERT_EQ(received.size(), std::min<std::size_t>(answered + 64, kRequests)) << "after " << answered << " replies";
    }
    bool last_answered = false;
    // This coroutine first runs inside settle, when the lambda object is already gone, so it takes
    // its data as parameters; captures would dangle. It shows that the last request was not only
    // sent but also matched with its reply.
    asio::co_spawn(
        io,
        [](PendingReply last, bool* done) -> asio::awaitable<void> {
            *done = static_cast<bool>(co_await SftpClient::wait(std::move(last)));
        }(std::move(replies.back()), &last_answered),
        asio::detached);
    settle();
    EXPECT_TRUE(last_answered);
}

}  // namespace
}  // namespace skelvane::sftp
