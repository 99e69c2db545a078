// The properties probe against a real server: the SFTP part, then the
// command's report, or why there is none.
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/client.hpp"
#include "sftp/props.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using namespace session::events;

// Runs the probe and splits its outcome into two events: SftpProps for what SFTP can tell, then
// PropsDetails for the command's report. The second follows only a successful first.
class PropsTask : public ::testing::Test {
protected:
    // The default serves the plain tests; a derived fixture passes other server options, which
    // must be known before the peer is built.
    explicit PropsTask(SftpServerOptions options = {}) : peer(std::move(options)) {}

    template <class Event>
    Event next() {
        return next_event<Event>(app);
    }
    // Runs the probe; its SftpProps and (unless that failed) PropsDetails.
    std::pair<SftpProps, std::optional<PropsDetails>> probe(std::string path, bool connected = true,
                                                           std::optional<sftp::CancelSignal> cancel = {},
                                                           std::chrono::milliseconds limit = session::kPropsTimeLimit) {
        peer.harness.run(session::probe_properties(app.sink(), std::move(path), client, 11,
                                                   connected ? peer.session : nullptr, std::move(cancel), limit));
        auto props = next<SftpProps>();
        EXPECT_EQ(props.probe_id, 11u);
        std::optional<PropsDetails> details;
        // After a failed SFTP part no details are sent, so waiting for them would itself fail the
        // test. The check below then proves that nothing else came.
        if (props.result) details = next<PropsDetails>();
        EXPECT_FALSE(app.next_message(20ms));
        return {std::move(props), std::move(details)};
    }

    SftpPeer peer;
    // Declared after peer because its initializer uses it; members are built in declaration order
    // and destroyed in reverse.
    std::shared_ptr<sftp::SftpClient> client = peer.client();
    AppEvents app;
};

TEST_F(PropsTask, AFolderGetsSizesAndCounts) {
    // The apostrophe in the name would break a command line that did not quote the path properly.
    peer.put("it's/a", std::string(1000, 'a'));
    peer.put("it's/sub/b", std::string(24, 'b'));
    auto [props, details] = probe(peer.remote("it's"));
    ASSERT_TRUE(props.result);
    EXPECT_TRUE(std::holds_alternative<files::PropsDir>((*props.result)->kind));
    ASSERT_TRUE(details && details->result) << (details ? details->result.error() : "");
    const auto& report = **details->result;
    EXPECT_EQ(report.owner, std::pair(std::string(kTestUser), std::string(kTestUser)));
    EXPECT_EQ(report.files, 2u);
    // Only sub is counted, not the probed folder itself.
    EXPECT_EQ(report.dirs, 1u);
    EXPECT_EQ(report.size_kind, files::SizeKind::Exact);
    // The contents make 1000 + 24 = 1024 bytes; the check is a lower bound, so a total that also
    // counts the folders passes.
    EXPECT_GE(report.size, 1024u);
    EXPECT_FALSE(report.partial || report.truncated);
}

TEST_F(PropsTask, FilesLinksAndBrokenLinksGetTheOwnerOnly) {
    peer.put("file", "12345");
    peer.folder("dir");
    peer.link("to_dir", "dir");
    peer.link("broken", "nowhere");
    // The number picks the expectations: 0 is a plain file, 1 a link to a folder, 2 a link to
    // nothing.
    for (auto [name, kind] : std::vector<std::pair<std::string, int>>{{"file", 0}, {"to_dir", 1}, {"broken", 2}}) {
        auto [props, details] = probe(peer.remote(name));
        ASSERT_TRUE(props.result);
        const auto& info = **props.result;
        EXPECT_EQ(info.path, peer.remote(name));
        if (kind == 0) {
            EXPECT_TRUE(std::holds_alternative<files::PropsFile>(info.kind));
            EXPECT_EQ(info.size, 5u);
        } else {
            const auto& link = std::get<files::PropsLink>(info.kind);
            // The target is the text stored in the link, relative as it was written, not a
            // resolved path.
            EXPECT_EQ(link.target, kind == 1 ? "dir" : "nowhere");
            EXPECT_EQ(link.target_kind, kind == 1 ? files::LinkTarget::Dir : files::LinkTarget::Broken);
        }
        ASSERT_TRUE(details && details->result);
        EXPECT_TRUE((*details->result)->owner) << name;
        // Nothing is counted here, not even for to_dir: a link to a folder is not walked.
        EXPECT_EQ((*details->result)->files, std::nullopt) << name;
    }
}

// A folder named like an option stays a name: find never sees "-delete".
// Relative paths start in the login's home folder.
TEST_F(PropsTask, RelativeNamesCannotPassForOptions) {
    const std::filesystem::path home = "/home/" + std::string(kTestUser);
    std::filesystem::create_directories(home / "-delete");
    write_file(home / "-delete/keep", "k");
    // The test creates these entries itself, so they are handed to the login user that the probe
    // runs as.
    give_to_test_user(home / "-delete");
    give_to_test_user(home / "-delete/keep");
    // The script sits inside an outer pair of single quotes, where each '\'' closes the quotes,
    // adds a literal one and opens them again. The inner shell thus reads P='./-delete', and the
    // leading ./ keeps find from seeing an option.
    EXPECT_NE(files::props_script("-delete", true).find("P='\\''./-delete'\\''"), std::string::npos);
    auto [props, details] = probe("-delete");
    ASSERT_TRUE(details && details->result);
    EXPECT_EQ((*details->result)->files, 1u);
    // Had find taken the name as its -delete action, this file would be gone.
    EXPECT_EQ(read_file(home / "-delete/keep"), "k");
    std::filesystem::remove_all(home / "-delete");
}

TEST_F(PropsTask, FailuresAndNoConnection) {
    auto [missing, none] = probe(peer.remote("missing"));
    EXPECT_EQ(missing.result, std::unexpected(peer.remote("missing") + ": No such file"));
    EXPECT_FALSE(none);

    peer.put("f", "");
    // Without a session the SFTP client still works, so the first part succeeds and only the
    // details report the missing connection.
    auto [props, details] = probe(peer.remote("f"), false);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->result, std::unexpected(std::string("нет подключения")));
}

class NeverEndingProps : public PropsTask {
protected:
    NeverEndingProps() : PropsTask({"", true}) {}
};

// Both endings come after a successful SFTP part, so the reason is found in PropsDetails, not in
// SftpProps.
TEST_F(NeverEndingProps, TheTimeLimitAndACancelEndTheCommand) {
    peer.folder("d");
    // The limit passed here also shows up in the message: 1s becomes "1 с".
    auto [slow, late] = probe(peer.remote("d"), true, std::nullopt, 1s);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->result, std::unexpected(std::string("сервер не ответил за 1 с")));

    // A newer request drops the older one's signal.
    auto [sender, signal] = runtime::make_oneshot<bool>();
    // The probe below keeps this thread busy, so the cancel has to come from another one, 300 ms
    // later. The jthread owns the sender and joins when the test ends.
    std::jthread dialog([sender = std::move(sender)]() mutable {
        std::this_thread::sleep_for(300ms);
        std::move(sender).send(true);
    });
    auto [cancelled, stopped] = probe(peer.remote("d"), true, std::move(signal));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->result, std::unexpected(std::string("отменено")));
}

}  // namespace
}  // namespace skelvane::testing
