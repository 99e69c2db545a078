// Calls that may block for long (the Secret Service, key files, known_hosts,
// the agent) run on the blocking pool: while one connection waits for such a
// call, every other connection's traffic goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <semaphore>
#include <thread>

#include "fixtures/scoped_env.hpp"
#include "fixtures/secret_service.hpp"
#include "fixtures/ssh_engine.hpp"
#include "secrets/keyring_store.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

// A secret store that lets the test see a read under way.
class WatchedStore final : public secrets::SecretStore {
public:
    explicit WatchedStore(std::shared_ptr<secrets::SecretStore> inner) : inner_(std::move(inner)) {}

    // The flag goes up before the inner call and comes down after it, so a test thread that sees
    // it true knows the store is still inside the read.
    Result<std::optional<std::string>> get(std::string_view key) override {
        reading = true;
        auto secret = inner_->get(key);
        reading = false;
        return secret;
    }
    Status set(std::string_view key, std::string_view secret) override { return inner_->set(key, secret); }
    Status remove(std::string_view key) override { return inner_->remove(key); }

    // Atomic because the test polls it from its own thread while the connection's read sets it on
    // another.
    std::atomic<bool> reading = false;

private:
    std::shared_ptr<secrets::SecretStore> inner_;
};

// An agent that takes a connection and its request, answers nothing, and
// hangs up when told to.
class SilentAgent {
public:
    // Listening is set up before the thread starts, so a client can connect as soon as the
    // constructor returns.
    explicit SilentAgent(const std::filesystem::path& socket_path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed structure then supplies
        // the terminator, and a longer path would be cut.
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0)
            throw std::runtime_error("cannot listen on " + socket_path.string());
        thread_ = std::thread([this] {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            char request[64];
            // A connection alone does not count: at least one byte of a request has to arrive
            // before the flag goes up.
            if (client >= 0 && ::recv(client, request, sizeof request, 0) > 0) asked = true;
            // Holds the client open here, so it sees neither an answer nor an end of stream until
            // hang_up() releases the semaphore.
            hang_up_.acquire();
            if (client >= 0) ::close(client);
        });
    }
    // The thread must be released before it is joined, and the listener is closed only when the
    // thread no longer uses it.
    ~SilentAgent() {
        hang_up();
        thread_.join();
        ::close(listener_);
    }
    void hang_up() {
        // A binary semaphore may not be released above one. The exchange lets just the first call
        // through, so a test can hang up and the destructor can do so again.
        if (!hung_up_.exchange(true)) hang_up_.release();
    }

    std::atomic<bool> asked = false;

private:
    int listener_ = -1;
    std::binary_semaphore hang_up_{0};
    std::atomic<bool> hung_up_ = false;
    std::thread thread_;
};

// Polls the condition about every 2 ms and checks it before the clock, so a condition that already
// holds succeeds even with a zero timeout. False means the time ran out.
template <class Done>
bool wait_until(Done done, std::chrono::seconds timeout = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

ScriptedUser typing_the_password() {
    ScriptedUser user;
    user.secret_answers.push_back(ssh::SecretAnswer{std::string(kTestPassword), false});
    return user;
}

TEST(BlockingCalls, AStalledSecretServiceHoldsUpNoOtherConnection) {
    SecretServiceFixture keyring;
    Sshd sshd;
    EngineHarness harness(1);  // one I/O thread: a call that blocked it would stop every connection
    // Connected before the keyring is paused, so the login of this connection cannot be the one
    // that stalls.
    auto other = harness.connect_with_password(sshd);
    ASSERT_TRUE(other);

    // The long limit keeps the read from giving up by itself while the other connection is being
    // tested.
    auto store = std::make_shared<WatchedStore>(std::make_shared<secrets::KeyringStore>(60s));
    harness.secrets = store;
    keyring.pause_keyring();
    ScriptedUser user = typing_the_password();
    // The async policy gives the connection its own thread; a deferred call would not start until
    // get(), and the wait below would run out.
    auto stalled =
        std::async(std::launch::async, [&] { return harness.connect(EngineHarness::profile_for(sshd), user); });
    // Without this wait the quick command could finish before the store is read, and the test
    // would prove nothing.
    ASSERT_TRUE(wait_until([&] { return store->reading.load(); }));

    auto quick = harness.run(ssh::exec_command(*other, "echo quick"));
    ASSERT_TRUE(quick) << quick.error().render();
    EXPECT_EQ(quick->output, "quick\n");
    // The read is still under way after the command has finished, so the command ran during the
    // stall and not after it.
    EXPECT_TRUE(store->reading) << "the other connection waited for the Secret Service";

    // Has to come before get(), which otherwise would wait for the store's 60 s limit.
    keyring.resume_keyring();
    auto outcome = stalled.get();
    EXPECT_TRUE(outcome.session) << outcome.failure.value_or("");
    EXPECT_EQ(user.secrets_asked.size(), 1u);  // nothing was saved, so the user was asked
}

TEST(BlockingCalls, ASecretServiceSilentPastItsTimeLimitCountsAsNoSavedSecret) {
    SecretServiceFixture keyring;
    Sshd sshd;
    EngineHarness harness;
    harness.trust(sshd);
    harness.secrets = std::make_shared<secrets::KeyringStore>(300ms);
    // The keyring stays paused for the whole connect() call, so only the store's own 300 ms limit
    // can end the read.
    keyring.pause_keyring();
    ScriptedUser user = typing_the_password();
    const auto start = std::chrono::steady_clock::now();
    auto outcome = harness.connect(EngineHarness::profile_for(sshd), user);
    keyring.resume_keyring();
    ASSERT_TRUE(outcome.session) << outcome.failure.value_or("");
    // One question shows that the timed-out read was taken as a missing secret: the login went on
    // and asked for the password.
    EXPECT_EQ(user.secrets_asked.size(), 1u);
    // D-Bus itself gives up after 25 s; the bound is far above the limit and
    // a busy machine's delays.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(BlockingCalls, AStalledAgentHoldsUpNoOtherConnection) {
    Sshd sshd;
    EngineHarness harness(1);
    auto other = harness.connect_with_password(sshd);
    ASSERT_TRUE(other);

    SilentAgent agent(harness.dir() / "agent.sock");
    // Set before the connection starts, because SSH_AUTH_SOCK is where an SSH client finds its
    // agent's socket.
    ScopedEnv agent_env("SSH_AUTH_SOCK", (harness.dir() / "agent.sock").string());
    ScriptedUser user;
    auto stalled = std::async(std::launch::async, [&] {
        return harness.connect(EngineHarness::profile_for(sshd, config::AuthMethod::Agent), user);
    });
    ASSERT_TRUE(wait_until([&] { return agent.asked.load(); }));

    auto quick = harness.run(ssh::exec_command(*other, "echo quick"));
    ASSERT_TRUE(quick) << quick.error().render();
    EXPECT_EQ(quick->output, "quick\n");
    // A zero wait only asks for the state: timeout means that the stalled attempt is still running
    // after the quick command is done.
    EXPECT_EQ(stalled.wait_for(0s), std::future_status::timeout) << "the other connection waited for the agent";

    // Closing the agent's socket turns the stall into an error, which the outcome below reports
    // with the step that failed, the listing of keys.
    agent.hang_up();
    auto outcome = stalled.get();
    EXPECT_EQ(outcome.failure, "SSH-агент: список ключей: the agent closed the connection");
}

}  // namespace
}  // namespace skelvane::testing
