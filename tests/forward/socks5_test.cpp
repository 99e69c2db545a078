// A dynamic forward's SOCKS5 server, spoken to byte by byte and by curl.
#include "forward/socks5.hpp"

#include <gtest/gtest.h>

#include "fixtures/forward_harness.hpp"

namespace skelvane::testing {
namespace {

using config::ForwardKind;

// "05 01 00" -> the three bytes.
std::string hex(std::string_view text) {
    std::string bytes;
    // Each byte takes three characters, two digits and a separator, and the last has no separator:
    // "05 01 00" is read at 0, 3 and 6.
    for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
        bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Network byte order, high byte first: port 8080 (0x1f90) gives 1f 90.
std::string port_bytes(std::uint16_t port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xff)}; }

// Version 5, one method offered, method 0: no authentication.
const std::string kNoAuth = hex("05 01 00");
const std::string kAccepted = hex("05 00");
// The code must be a single digit, as it is pasted after a "0": 7 gives "05 07 00 01" and six zero
// bytes. With the zero IPv4 address and port a reply is ten bytes long.
std::string reply(int code) { return hex("05 0" + std::to_string(code) + " 00 01 00 00 00 00 00 00"); }

class Socks5 : public ForwardTest {
protected:
    void SetUp() override {
        ForwardTest::SetUp();
        port = free_local_port();
        running = started(forward_spec(ForwardKind::Dynamic, "127.0.0.1", port));
        // A fatal failure in SetUp keeps the test body from running, so the tests use `running`
        // without checking it again.
        ASSERT_TRUE(running);
    }

    std::uint16_t port = 0;
    // Kept for the whole test, since releasing the handle closes the listener.
    std::shared_ptr<forward::RunningForward> running;
};

struct Refusal {
    const char* name;
    std::string sent;
    bool end_stream;     // the client ends its stream after sending
    std::string answer;  // everything it gets before the connection closes
};

// All cases go through one forward in turn, so each connection after the first also shows that the
// bad input before it did not stop the listener.
TEST_F(Socks5, BadInputEndsOnlyItsConnectionWithTheAnswerDue) {
    const std::vector<Refusal> cases{
        {"only user name and password offered", hex("05 01 02"), false, hex("05 ff")},
        {"no methods", hex("05 00"), false, hex("05 ff")},
        {"SOCKS4", hex("04 01 00 50 7f 00 00 01 00"), false, ""},
        {"garbage", "GET / HTTP/1.1\r\n\r\n", false, ""},
        {"a greeting cut short", hex("05"), true, ""},
        {"fewer methods than announced", hex("05 05 00 01"), true, ""},
        {"request version 4", kNoAuth + hex("04 01 00 01 7f 00 00 01 00 50"), false, kAccepted},
        {"BIND", kNoAuth + hex("05 02 00 01 7f 00 00 01 00 50"), false, kAccepted + reply(7)},
        {"address type 2", kNoAuth + hex("05 01 00 02"), false, kAccepted + reply(8)},
        {"a request cut short", kNoAuth + hex("05 01 00 01 7f 00"), true, kAccepted},
        {"a name with a NUL byte", kNoAuth + hex("05 01 00 03 03 61 00 62 00 50"), false, kAccepted},
        {"a name that is not UTF-8", kNoAuth + hex("05 01 00 03 02 ff fe 00 50"), false, kAccepted},
        // Passed on unchecked; the server refuses to connect to "".
        {"an empty name", kNoAuth + hex("05 01 00 03 00 00 50"), false, kAccepted + reply(5)},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        TcpClient client(port);
        ASSERT_TRUE(client.connected());
        client.send(refusal.sent);
        // Input that is cut short can be told from input that is merely slow only once the stream
        // ends.
        if (refusal.end_stream) client.shutdown_send();
        EXPECT_EQ(client.receive(refusal.answer.size()), refusal.answer);
        EXPECT_EQ(client.receive_all(), "");
        // receive_all() gives "" on a timeout too, so this tells a closed connection from one left
        // open in silence. A reset is accepted as well as an orderly end.
        EXPECT_NE(client.last_end(), StreamEnd::TimedOut);
    }
    const auto& stats = *running->stats();
    // The client may see the close before the forward has counted the connection out, hence the
    // wait.
    EXPECT_TRUE(eventually([&] { return stats.active == 0; }));
    EXPECT_EQ(stats.connections, cases.size());
    // Handshake bytes are not counted, although several cases got an answer.
    EXPECT_EQ(stats.bytes, 0u);
}

TEST_F(Socks5, ConnectRepliesOnceTheChannelIsOpenAndPassesPipelinedDataOn) {
    EchoServer echo4;
    EchoServer echo6("::1");
    // Version 5, CONNECT, a reserved zero, then the address type (1 for IPv4, 4 for IPv6), the
    // address and the port.
    const std::string v4 = hex("05 01 00 01 7f 00 00 01") + port_bytes(echo4.port());
    const std::string v6 =
        hex("05 01 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01") + port_bytes(echo6.port());
    for (const auto& request : {v4, v6}) {
        SCOPED_TRACE(request.size() == v4.size() ? "IPv4" : "IPv6 ::1");
        TcpClient client(port);
        // The data follows the request in the same segment, before any reply.
        const auto data = random_bytes(5000);
        // Greeting, request and data go out without waiting for an answer. The server must take
        // exactly the handshake from what it has read and hand the rest to the channel, or the
        // echo would lack its first bytes.
        client.send(kNoAuth + request + data);
        // Two bytes choose the method and ten are the reply, which has the IPv4 form for the IPv6
        // request too.
        EXPECT_EQ(client.receive(2 + 10), kAccepted + reply(0));
        EXPECT_EQ(client.receive(data.size()), data);
        client.shutdown_send();
        EXPECT_EQ(client.receive_all(), "");
        EXPECT_EQ(client.last_end(), StreamEnd::Eof);
    }
    const auto& stats = *running->stats();
    EXPECT_TRUE(eventually([&] { return stats.active == 0; }));
    // Two connections carried 5000 bytes each way, 20000 in all; the handshakes are left out.
    EXPECT_EQ(stats.bytes, 2u * (2 * 5000));
}

TEST_F(Socks5, CurlFetchesAPageThroughTheProxy) {
    HttpServer http("served through ssh\n");
    const auto proxy = "127.0.0.1:" + std::to_string(port);
    const auto page = ":" + std::to_string(http.port()) + "/";
    // --socks5 resolves the name here, --socks5-hostname lets the server do it.
    for (const auto& [option, url] : {std::pair{"--socks5", "http://127.0.0.1" + page},
                                      std::pair{"--socks5-hostname", "http://localhost" + page}}) {
        SCOPED_TRACE(option);
        // curl honours -q only as the first argument; it keeps a user's curlrc from changing the
        // request. -S still prints errors under -s.
        auto fetched = run_program({"curl", "-q", "-s", "-S", "--max-time", "60", option, proxy, url});
        EXPECT_EQ(fetched.status, 0);
        EXPECT_EQ(fetched.output, "served through ssh\n");
    }
}

using ExposedListener = ForwardTest;

// Bound beyond loopback: a SOCKS5 client gets a time limit for its handshake.
TEST_F(ExposedListener, AnUnfinishedSocksHandshakeIsClosedAfterTheTimeLimit) {
    const auto port = free_local_port();
    auto running = started(forward_spec(ForwardKind::Dynamic, "0.0.0.0", port), {std::chrono::seconds(1), 64});
    ASSERT_TRUE(running);
    // Taken before connecting, so the time measured below cannot be shorter than the server's own
    // one-second wait.
    const auto start = std::chrono::steady_clock::now();
    TcpClient client(port);
    client.send(hex("05 01"));  // the method never follows
    EXPECT_EQ(client.receive_all(), "");
    EXPECT_NE(client.last_end(), StreamEnd::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(eventually([&] { return running->stats()->active == 0; }));
    EXPECT_EQ(running->stats()->last_error(), "клиент SOCKS не завершил рукопожатие за 1 с");
}

// Bound beyond loopback: at the cap on open connections accepting pauses
// until one of them ends.
TEST_F(ExposedListener, AcceptingPausesAtTheCapOnOpenConnections) {
    EchoServer echo;
    const auto port = free_local_port();
    auto running =
        started(forward_spec(ForwardKind::Local, "0.0.0.0", port, "127.0.0.1", echo.port()), {std::nullopt, 2});
    ASSERT_TRUE(running);
    TcpClient first(port), second(port);
    // The echoed byte proves that the forward has accepted both connections, so the cap of 2 is
    // reached before the third client arrives.
    for (auto* client : {&first, &second}) {
        client->send("x");
        ASSERT_EQ(client->receive(1), "x");
    }
    TcpClient third(port);  // the kernel takes it; the forward does not yet
    ASSERT_TRUE(third.connected());
    third.send("3");
    // Here the empty result is the timeout: nothing may come back within the second.
    EXPECT_EQ(third.receive(1, std::chrono::seconds(1)), "");
    EXPECT_EQ(running->stats()->connections, 2u);
    first.shutdown_send();
    EXPECT_EQ(first.receive_all(), "");
    // The byte sent during the pause was held by the kernel and is served once the first
    // connection has ended.
    EXPECT_EQ(third.receive(1), "3");
}

}  // namespace
}  // namespace skelvane::testing
