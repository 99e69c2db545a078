/*
 * Checks how a connection attempt starts, fails and ends, against a real sshd and against small
 * TCP servers that misbehave on purpose. Most tests go through the harness with a scripted user,
 * whose recorded questions show how far the attempt got. One test calls establish_session
 * directly, so that it can close the prompt channel first. Failures are compared as rendered text,
 * in full where the text is predictable and by prefix where a lower layer supplies the ending.
 */
#include "ssh/connect.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "fixtures/ssh_engine.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

// A TCP listener on 127.0.0.1 that treats each client with `serve`.
class FakeServer {
public:
    // With an empty `serve` no thread is started and nobody accepts: clients just sit in the
    // kernel's queue, which the timeout test relies on.
    explicit FakeServer(std::function<void(int)> serve, int backlog = 8) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port is still zero here, so the kernel picks a free one; getsockname() below reads
        // it back, which works only after the bind.
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, backlog);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (serve) {
            thread_ = std::jthread([this, serve = std::move(serve)](std::stop_token stop) {
                while (!stop.stop_requested()) {
                    int client = accept(fd_, nullptr, nullptr);
                    if (client < 0) return;
                    // Clients are served one at a time. The loop closes the descriptor afterwards,
                    // so `serve` must not close it itself.
                    serve(client);
                    close(client);
                }
            });
        }
    }
    // A stop request does not wake a thread blocked in accept(); shutting the listener down does,
    // and the failed accept ends the loop. The jthread then joins when the members are destroyed.
    ~FakeServer() {
        thread_.request_stop();
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
    }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

config::HostProfile profile_at(std::string host, std::uint16_t port) {
    config::HostProfile profile;
    profile.host = std::move(host);
    profile.port = port;
    profile.username = std::string(kTestUser);
    return profile;
}

TEST(ConnectSession, PasswordLoginRunsACommand) {
    Sshd sshd;
    EngineHarness harness;
    auto session = harness.connect_with_password(sshd);
    ASSERT_TRUE(session);
    // `id -un` shows that the command runs under the account that logged in.
    auto result = harness.run(ssh::exec_command(*session, "echo hello; id -un"));
    ASSERT_TRUE(result) << result.error().render();
    EXPECT_EQ(result->output, "hello\nskeltest\n");
    EXPECT_EQ(result->exit_status, 0u);
}

TEST(ConnectSession, ARefusedPortNamesTheTrimmedTargetAndTheSystemsReason) {
    // Nothing listens on this port, so the kernel refuses the connection at once instead of
    // letting it time out.
    const auto port = free_local_port();
    EngineHarness harness;
    ScriptedUser user;
    // The spaces and the tab around the host must be gone from both the address used and the
    // message.
    auto outcome = harness.connect(profile_at("  127.0.0.1 \t", port), user);
    EXPECT_EQ(outcome.failure, "Не удалось подключиться к 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST(ConnectSession, AServerThatNeverAcceptsTimesOut) {
    // Backlog full and never accepted: further connection attempts hang.
    FakeServer silent(nullptr, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so connect() returns at once even when the handshake cannot finish. Four
        // attempts are more than a backlog of 0 holds, and the descriptors stay open until the
        // harness has timed out so that the queue stays full.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(silent.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    EngineHarness harness;
    harness.options.connect_timeout = std::chrono::milliseconds(500);
    ScriptedUser user;
    auto outcome = harness.connect(profile_at("127.0.0.1", silent.port()), user);
    EXPECT_EQ(outcome.failure, "Превышено время ожидания подключения к 127.0.0.1:" + std::to_string(silent.port()));
    for (int fd : fillers) close(fd);
}

TEST(ConnectSession, AHostileServerGivesAHandshakeErrorAndNoCrash) {
    FakeServer garbage([](int fd) {
        // A well-formed identification line gets the client past the version exchange, so the
        // bytes after it are parsed as binary packets.
        std::string junk = "SSH-2.0-Hostile\r\n";
        // A repeatable pattern: i = 0, 1, 2 give 7, 138 and 13 (269 & 0xff). As 131 is odd, each
        // run of 256 bytes holds every byte value once.
        for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) & 0xff);
        (void)!write(fd, junk.data(), junk.size());
        char sink[4096];
        // Reading on keeps the connection open, so the client has to fail on the junk itself and
        // not on a hang-up.
        while (read(fd, sink, sizeof sink) > 0) {
        }  // until the client gives up
    });
    // Does nothing, so the server closes the connection right after accepting it, before any
    // identification line.
    FakeServer hangs_up([](int) {});
    EngineHarness harness;
    ScriptedUser user;
    const auto target = [](std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); };

    auto hostile = harness.connect(profile_at("127.0.0.1", garbage.port()), user);
    // The colon directly after the target also checks that the hint about a closed connection,
    // expected below, is absent here.
    EXPECT_TRUE(hostile.failure.value_or("").starts_with("Ошибка SSH-рукопожатия с " + target(garbage.port()) + ": "))
        << hostile.failure.value_or("");

    auto dropped = harness.connect(profile_at("127.0.0.1", hangs_up.port()), user);
    EXPECT_TRUE(dropped.failure.value_or("").starts_with("Ошибка SSH-рукопожатия с " + target(hangs_up.port()) +
                                                         " — сервер закрыл соединение (возможна временная "
                                                         "блокировка после неудачных попыток входа, попробуйте "
                                                         "через минуту): "))
        << dropped.failure.value_or("");
    // Neither server got as far as presenting a host key, so the user must not have been asked
    // about one.
    EXPECT_TRUE(user.host_keys_asked.empty());
}

TEST(ConnectSession, WithNobodyToAskTheConnectionFailsWithInterfaceClosed) {
    Sshd sshd;
    EngineHarness harness;
    auto attempt = [&] {
        auto [prompts, receiver] = runtime::make_channel<ssh::ConnectPrompt>();
        // With the receiving end closed before the attempt, the first question has nobody to
        // answer it and must fail instead of waiting.
        receiver.close();
        return harness.run(
            ssh::establish_session(EngineHarness::profile_for(sshd), harness.options, harness.secrets, prompts));
    };
    // The host key is unknown, so the first question falls inside the handshake and the error
    // carries the handshake prefix. Once the key is trusted, the next attempt gets as far as the
    // password question, whose error has no prefix.
    auto unknown_key = attempt();
    ASSERT_FALSE(unknown_key);
    EXPECT_EQ(unknown_key.error().render(),
              "Ошибка SSH-рукопожатия с 127.0.0.1:" + std::to_string(sshd.port()) + ": интерфейс закрыт");
    harness.trust(sshd);
    auto password = attempt();
    ASSERT_FALSE(password);
    EXPECT_EQ(password.error().render(), "интерфейс закрыт");
}

TEST(ConnectSession, DisconnectSendsTheApplicationsDisconnectMessage) {
    Sshd sshd;
    EngineHarness harness;
    auto session = harness.connect_with_password(sshd);
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->is_closed());
    harness.run(ssh::disconnect_task(session));
    EXPECT_TRUE(session->is_closed());
    // The server writes its log in its own time, so the test looks up to 100 times, 20 ms apart,
    // for about 2 s in all.
    for (int i = 0; i < 100 && sshd.log_text().find("Received disconnect") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(sshd.log_text().find("Received disconnect from 127.0.0.1 port"), std::string::npos);
    EXPECT_NE(sshd.log_text().find(":11:"), std::string::npos);  // SSH_DISCONNECT_BY_APPLICATION
    // A command on a closed session must come back with an error rather than hang.
    auto after = harness.run(ssh::exec_command(*session, "true"));
    EXPECT_FALSE(after);
}

}  // namespace
}  // namespace skelvane::testing
