// The client against OpenSSH's sftp-server: start, limits, requests in
// flight, and the end of the channel.
#include "sftp/client.hpp"

#include <gtest/gtest.h>

#include "fixtures/sftp_peer.hpp"
#include "sftp/remote_files.hpp"

namespace skelvane::testing {
namespace {

TEST(SftpClient, ObeysTheServersLimitsOrFallsBackTo32KiB) {
    SftpPeer offering;
    auto client = offering.client();
    ASSERT_TRUE(client);
    // OpenSSH: 256 KiB messages, reads and writes 1 KiB less.
    EXPECT_EQ(client->limits().read_length, 261120u);
    EXPECT_EQ(client->limits().write_length, 261120u);
    EXPECT_TRUE(client->has_extension("posix-rename@openssh.com", "1"));

    SftpPeer refusing({"-P posix-rename,fsync,limits"});
    auto plain = refusing.client();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->limits().read_length, 32768u);
    EXPECT_EQ(plain->limits().write_length, 32768u);
}

// Many tasks share one client: each gets its own reply, whatever order the
// replies come in.
TEST(SftpClient, RepliesFindTheirRequests) {
    SftpPeer peer;
    for (int i = 0; i < 20; ++i) peer.put("f" + std::to_string(i), std::string(i * 1000, 'x'));
    auto client = peer.client();
    ASSERT_TRUE(client);
    auto sizes = peer.harness.run([](std::shared_ptr<sftp::SftpClient> c, std::string dir) -> asio::awaitable<std::vector<std::uint64_t>> {
        std::vector<sftp::PendingReply> pending;
        for (int i = 0; i < 20; ++i) {
            std::string body;
            ssh::put_string(body, dir + "/f" + std::to_string(i));
            pending.push_back(c->send(sftp::packet::STAT, std::move(body)));
        }
        std::vector<std::uint64_t> sizes;
        for (auto& p : pending) {
            auto reply = co_await sftp::SftpClient::wait(std::move(p));
            const std::string body = reply ? reply->body : std::string();
            ssh::WireReader in(body);
            auto attrs = sftp::read_attributes(in);
            sizes.push_back(attrs && attrs->size ? *attrs->size : 999999);
        }
        co_return sizes;
    }(client, peer.remote("")));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sizes[i], std::uint64_t(i) * 1000);
}

// A connection that goes away fails every waiting request at once, and every
// later one; nothing hangs.
TEST(SftpClient, AClosedChannelFailsEveryRequest) {
    SftpPeer peer;
    auto client = peer.client();
    ASSERT_TRUE(client);
    peer.sshd.pause();
    auto waiting = peer.harness.run([](std::shared_ptr<sftp::SftpClient> c, std::shared_ptr<ssh::SshSession> s) -> asio::awaitable<std::vector<Result<sftp::Reply>>> {
        std::vector<sftp::PendingReply> pending;
        for (int i = 0; i < 5; ++i) {
            std::string body;
            ssh::put_string(body, "/");
            pending.push_back(c->send(sftp::packet::STAT, std::move(body)));
        }
        co_await s->disconnect();
        std::vector<Result<sftp::Reply>> replies;
        for (auto& p : pending) replies.push_back(co_await sftp::SftpClient::wait(std::move(p)));
        replies.push_back(co_await c->call(sftp::packet::STAT, std::string("\0\0\0\1/", 5)));
        co_return replies;
    }(client, peer.session));
    peer.sshd.resume();
    for (const auto& reply : waiting) {
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().render(), "канал закрыт");
    }
}

}  // namespace
}  // namespace skelvane::testing
