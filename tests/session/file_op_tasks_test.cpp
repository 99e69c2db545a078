/*
 * Runs the SFTP file operations and remote shell commands against a test server, and checks both
 * the event they report and what they leave on its disk. Each task is given app.sink() to report
 * through and is run by the peer's harness; the fixture then takes the event from app and makes
 * sure that no second one follows. Steps within a test build on each other: a file that survives a
 * refused rename is the source of the next one.
 */
#include "session/sftp_tasks.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;

using namespace session::events;

class FileOpTasks : public SftpPeerTest {
protected:
    template <class Event>
    Event next() {
        auto event = next_event<Event>(app);
        // A stray second event gets 20 ms to show up here; left in the queue, it would be taken
        // for the next operation's result.
        EXPECT_FALSE(app.next_message(20ms));  // exactly one event
        return event;
    }
    OpFinished finished(asio::awaitable<void> task) {
        peer.harness.run(std::move(task));
        return next<OpFinished>();
    }
    // The mode of the entry itself, since lstat does not follow links. The mask drops the file
    // type and keeps the setuid, setgid and sticky bits: 0102604 gives 02604.
    std::uint32_t mode_of(std::string_view name) {
        struct stat info {};
        EXPECT_EQ(::lstat(peer.remote(name).c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    AppEvents app;
};

TEST_F(FileOpTasks, RenameRefusesAnExistingTarget) {
    peer.put("a", "A");
    peer.put("b", "B");
    auto refused = finished(session::rename_entry_task(app.sink(), client, peer.remote("a"), peer.remote("b")));
    EXPECT_EQ(refused.error, peer.remote("b") + " уже существует");
    EXPECT_TRUE(refused.refresh);
    EXPECT_EQ(peer.content("b"), "B");

    auto renamed = finished(session::rename_entry_task(app.sink(), client, peer.remote("a"), peer.remote("c"), "ok"));
    EXPECT_EQ(renamed.error, std::nullopt);
    EXPECT_EQ(renamed.message, "ok");
    EXPECT_EQ(renamed.renamed, (std::pair{peer.remote("a"), peer.remote("c")}));
    EXPECT_EQ(refused.renamed, std::nullopt);
    EXPECT_EQ(peer.content("c"), "A");
}

TEST_F(FileOpTasks, DeleteStopsAtTheFirstFailure) {
    auto none = finished(session::delete_entries_task(app.sink(), client, {}));
    EXPECT_EQ(none.error, std::nullopt);
    EXPECT_TRUE(none.refresh);

    peer.put("A/1", "");
    peer.put("B/locked/2", "");
    // The file is put in before its folder loses write permission. Removing an entry needs that
    // permission on the folder holding it, so B fails one level down.
    peer.folder("B/locked", 0555);
    peer.put("C", "");
    auto failed = finished(session::delete_entries_task(
        app.sink(), client, {peer.remote("A"), peer.remote("B"), peer.remote("C")}));
    // The error names the nested file, not B. Entries go in list order with no rollback: A is
    // already gone and C is not reached.
    EXPECT_EQ(failed.error, peer.remote("B/locked/2") + ": Permission denied");
    EXPECT_FALSE(peer.exists("A"));
    EXPECT_TRUE(peer.exists("C"));
}

TEST_F(FileOpTasks, PermissionsCreateFolderAndCreateFile) {
    peer.put("f", "");
    peer.put("g", "");
    // The first mode carries file type bits, which must not matter: 0100604 ends as 0604. The
    // second checks that setgid survives.
    auto set = finished(session::set_permissions_task(app.sink(), client, {{peer.remote("f"), 0100604}, {peer.remote("g"), 02604}}));
    EXPECT_EQ(set.error, std::nullopt);
    EXPECT_EQ(mode_of("f"), 0604u);
    EXPECT_EQ(mode_of("g"), 02604u);
    auto missing = finished(session::set_permissions_task(app.sink(), client, {{peer.remote("none"), 0644}}));
    EXPECT_EQ(missing.error, "No such file");

    EXPECT_EQ(finished(session::create_folder_task(app.sink(), client, peer.remote("dir"))).error, std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(peer.remote("dir")));
    auto again = finished(session::create_folder_task(app.sink(), client, peer.remote("dir")));
    EXPECT_EQ(again.error, peer.remote("dir") + ": Failure");

    EXPECT_EQ(finished(session::create_file_task(app.sink(), client, peer.remote("new"))).error, std::nullopt);
    EXPECT_EQ(peer.content("new"), "");
    peer.put("full", "content");
    auto exists = finished(session::create_file_task(app.sink(), client, peer.remote("full")));
    // Creating must fail on an existing file rather than truncate it, hence the content check
    // below.
    EXPECT_EQ(exists.error, peer.remote("full") + ": Failure");
    EXPECT_EQ(peer.content("full"), "content");
}

TEST_F(FileOpTasks, RemoteCommandsReportTheirOutputOrExitCode) {
    struct Case {
        std::string command;
        session::TextResult<std::string> result;
    };
    // In order: surrounding white space is trimmed; stderr goes into the error; a shell that kills
    // itself has no exit code, so "?" stands in; 3000000 bytes are cut to 1 << 20 = 1048576.
    const std::vector<Case> cases{
        {"printf '  abc\\n'", "abc"},
        {"echo oops >&2; exit 2", std::unexpected(std::string("команда завершилась с кодом 2: oops"))},
        {"kill -9 $$", std::unexpected(std::string("команда завершилась с кодом ?: "))},
        {"head -c 3000000 /dev/zero | tr '\\0' x", std::string(1 << 20, 'x')},
    };
    for (const auto& c : cases) {
        peer.harness.run(session::run_remote_command(app.sink(), peer.session, {c.command, "Размер папки", "docs", true, false}));
        auto done = next<CommandDone>();
        EXPECT_EQ(done.label, "Размер папки: docs");
        EXPECT_EQ(done.result, c.result) << c.command;
        EXPECT_TRUE(done.copy_output);
        EXPECT_FALSE(done.refresh);
    }
}

}  // namespace
}  // namespace skelvane::testing
