// A forwarded connection whose server ignores the channel window: the
// connection ends with data lost, and the pump must say so instead of
// ending as if the server had closed the channel.
#include "forward/pump.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fixtures/hostile_sshd.hpp"
#include "fixtures/tcp_peers.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using asio::ip::tcp;

TEST(Pump, AWindowOverrunIsAnError) {
    HostileSshd server({"--mode", "flood", "--bytes", std::to_string(64 << 20)});
    EngineHarness harness;
    auto session = server.connect(harness);
    ASSERT_TRUE(session);
    auto channel = harness.run(ssh::open_direct_tcpip(*session, "127.0.0.1", 80, {}));
    ASSERT_TRUE(channel) << channel.error().render();

    // The forwarded client: connected, sending nothing, reading whatever comes.
    asio::io_context context;
    tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    TcpClient client(acceptor.local_endpoint().port());
    ASSERT_TRUE(client.connected());
    tcp::socket socket = acceptor.accept();
    std::thread reader([&] { (void)client.receive_all(std::chrono::seconds(120)); });

    forward::ForwardStats stats;
    auto ended = server.run_through_flood(context, *session, forward::pump_bidirectional(socket, *channel, stats));
    socket.close();
    reader.join();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().render(), ssh::kWindowOverrun);
    EXPECT_EQ(stats.bytes, 0u);
}

}  // namespace
}  // namespace skelvane::testing
