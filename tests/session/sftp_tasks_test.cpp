// The SFTP tasks of the file browser, driven as the browser drives them:
// each sends exactly its one event.
#include "session/sftp_tasks.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

using namespace session::events;

// Each test runs one task to its end on the peer's harness, then takes what it sent from `app`,
// whose sink the task was given. `peer` supplies the server and the SSH session.
class SftpTasks : public ::testing::Test {
protected:
    template <class Event>
    Event next() {
        return next_event<Event>(app);
    }
    // Passes only once the 50 ms have gone by without a message, so each call costs that time.
    void expect_nothing_more() { EXPECT_FALSE(app.next_message(50ms)); }

    std::string home() const { return "/home/" + std::string(kTestUser); }

    SftpPeer peer;
    AppEvents app;
};

TEST_F(SftpTasks, OpenResolvesTheStartFolder) {
    peer.folder("deep/er");
    struct Case {
        std::string start_dir, expected;
    };
    // An empty start folder means home, and so does a missing one, at one level or two: the
    // browser still gets `SftpReady`. The second case is tidied: the doubled slash collapses,
    // `er/..` cancels out and the final slash goes, which leaves `deep/er`.
    for (const auto& c : std::vector<Case>{{"", home()},
                                           {peer.remote("deep//er/../er/"), peer.remote("deep/er")},
                                           {peer.remote("missing"), home()},
                                           {peer.remote("missing/deeper"), home()}}) {
        peer.harness.run(session::open_sftp(app.sink(), peer.session, c.start_dir));
        auto ready = next<SftpReady>();
        EXPECT_EQ(ready.start_dir, c.expected) << c.start_dir;
        EXPECT_TRUE(ready.client);
        expect_nothing_more();
    }
}

TEST_F(SftpTasks, OpenReportsEachFailingStep) {
    // This server knows no subsystem called sftp, so the channel opens and the step after it is
    // refused. The prefix of the message tells the two steps apart.
    SshdOptions options;
    options.config = {"Subsystem other internal-sftp"};
    Sshd refusing(options);
    auto session = peer.harness.connect_with_password(refusing);
    peer.harness.run(session::open_sftp(app.sink(), session, ""));
    auto refused = next<SftpFailed>();
    EXPECT_TRUE(refused.message.starts_with("инициализация SFTP: ")) << refused.message;

    // With the same session disconnected, the earlier step, opening the channel, is the one that
    // fails.
    peer.harness.run(session->disconnect());
    peer.harness.run(session::open_sftp(app.sink(), session, ""));
    auto dropped = next<SftpFailed>();
    EXPECT_TRUE(dropped.message.starts_with("открытие канала SFTP: ")) << dropped.message;
    expect_nothing_more();
}

// A subsystem that answers INIT with a length no packet may have: a clear
// error, no hang and no allocation of that size.
TEST_F(SftpTasks, AHostileSubsystemFailsTheStart) {
    TempDir scripts;
    std::filesystem::permissions(scripts.path(), std::filesystem::perms(0755));
    // The four bytes fill the packet's length field: 0xFFFFFFFF is the 4294967295 of the expected
    // message. The sleep keeps the channel open afterwards, so the error has to come from the
    // length and not from the channel's end.
    write_file(scripts / "hostile", "#!/bin/sh\nprintf '\\377\\377\\377\\377'\nexec sleep 30\n");
    std::filesystem::permissions(scripts / "hostile", std::filesystem::perms(0755));
    SshdOptions options;
    options.config = {"Subsystem sftp " + (scripts / "hostile").string()};
    Sshd hostile(options);
    auto session = peer.harness.connect_with_password(hostile);
    peer.harness.run(session::open_sftp(app.sink(), session, ""));
    EXPECT_EQ(next<SftpFailed>().message, "инициализация SFTP: пакет SFTP слишком большой (4294967295 байт)");
    expect_nothing_more();
}

TEST_F(SftpTasks, ListingsAndTheHomeFolder) {
    peer.put("one", "1");
    auto client = peer.client();
    peer.harness.run(session::list_folder_task(app.sink(), client, peer.remote("")));
    auto listed = next<DirListed>();
    EXPECT_EQ(listed.path, peer.remote(""));
    ASSERT_TRUE(listed.result);
    ASSERT_EQ((*listed.result)->size(), 1u);
    EXPECT_EQ((*listed.result)->front().name, "one");

    // A listing that fails still arrives as `DirListed`, with the error in `result`.
    peer.harness.run(session::list_folder_task(app.sink(), client, peer.remote("nope")));
    auto failed = next<DirListed>();
    EXPECT_EQ(failed.result, std::unexpected("чтение " + peer.remote("nope") + ": No such file"));

    peer.harness.run(session::go_home_task(app.sink(), client));
    EXPECT_EQ(next<DirListed>().path, home());
    expect_nothing_more();
}

}  // namespace
}  // namespace skelvane::testing
