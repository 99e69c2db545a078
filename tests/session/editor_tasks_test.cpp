// The editor's tasks against a real SFTP server: loading and saving
// documents, and external edits with their copy and watcher.
#include "session/editor_tasks.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <filesystem>
#include <future>

#include "editor/limits.hpp"
#include "fixtures/app_events.hpp"
#include "fixtures/scoped_env.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/wait.hpp"
#include "i18n/i18n.hpp"
#include "sftp/client.hpp"
#include "sftp/remote_files.hpp"

namespace skelvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace session::events;

class EditorTasks : public SftpPeerTest {
protected:
    template <class Event>
    Event next() {
        auto message = app.next_message(60s);
        EXPECT_TRUE(message);
        if (!message || !std::holds_alternative<Event>(message->event)) {
            ADD_FAILURE() << "another event: " << (message ? static_cast<int>(message->event.index()) : -1);
            return Event{};
        }
        return std::move(std::get<Event>(message->event));
    }

    session::TextResult<std::pair<std::string, sftp::FileStamp>> open(const std::string& name) {
        peer.harness.run(session::editor_open_task(app.sink(), peer.remote(name), client));
        return next<EditorOpened>().result;
    }
    EditorSaved::Saved* saved(EditorSaved& event) { return std::get_if<EditorSaved::Saved>(&event.outcome); }
    EditorSaved save(const std::string& name, std::string text, sftp::FileStamp stamp, bool force = false) {
        peer.harness.run(
            session::editor_save_task(app.sink(), peer.remote(name), std::move(text), stamp, client, 7, force));
        return next<EditorSaved>();
    }
    sftp::FileStamp stamp_of(const std::string& name) {
        return *peer.harness.run(sftp::stat_remote(client, peer.remote(name)));
    }

    AppEvents app;
};

TEST_F(EditorTasks, OpensUtf8TextUpToTheLimitAndRefusesTheRest) {
    struct Case {
        std::string name;
        std::string content;
        std::string refusal;  // the start of the message; empty: it opens
    };
    const std::string not_text = "Файл не похож на текст (UTF-8). Откройте его во внешнем редакторе.";
    const std::vector<Case> cases{
        {"exact.txt", std::string(editor::EDITOR_MAX_BYTES, 'a'), ""},
        {"over.txt", std::string(editor::EDITOR_MAX_BYTES + 1, 'a'), "Файл слишком большой ("},
        {"empty.txt", "", ""},
        {"crlf.txt", "line\r\n\tindented\r\nпривет\r\n", ""},
        {"zero.bin", std::string("a\0b", 3), not_text},
        {"latin1.txt", "caf\xe9", not_text},
    };
    for (const Case& c : cases) {
        peer.put(c.name, c.content);
        auto result = open(c.name);
        if (c.refusal.empty()) {
            ASSERT_TRUE(result) << c.name << ": " << result.error();
            EXPECT_EQ(result->first, c.content) << c.name;
            EXPECT_EQ(result->second, stamp_of(c.name)) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_TRUE(result.error().starts_with(c.refusal)) << c.name << ": " << result.error();
        }
    }
    auto missing = open("missing.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find(peer.remote("missing.txt")), std::string::npos) << missing.error();
}

TEST_F(EditorTasks, SavesReplaceTheFileUnlessItChangedOnTheServer) {
    peer.put("app.conf", "port = 80\n", 0640);
    auto loaded = open("app.conf");
    ASSERT_TRUE(loaded);

    EditorSaved first = save("app.conf", "port = 8080\n", loaded->second);
    EXPECT_EQ(first.editor_id, 7u);
    ASSERT_TRUE(saved(first));
    EXPECT_EQ(peer.content("app.conf"), "port = 8080\n");
    EXPECT_EQ(saved(first)->stamp, stamp_of("app.conf"));
    struct stat info {};
    ASSERT_EQ(::stat(peer.remote("app.conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // replaced, keeping its mode

    // Someone else writes it: the old stamp no longer matches.
    peer.put("app.conf", "port = 9090 # theirs\n", 0640);
    EditorSaved refused = save("app.conf", "port = 1\n", saved(first)->stamp);
    EXPECT_TRUE(std::holds_alternative<EditorSaved::Conflict>(refused.outcome));
    EXPECT_EQ(peer.content("app.conf"), "port = 9090 # theirs\n");
    EditorSaved forced = save("app.conf", "port = 1\n", saved(first)->stamp, true);
    ASSERT_TRUE(saved(forced));
    EXPECT_EQ(peer.content("app.conf"), "port = 1\n");

    // Deleted on the server: the save creates it again.
    fs::remove(peer.remote("app.conf"));
    EditorSaved recreated = save("app.conf", "port = 2\n", saved(forced)->stamp);
    ASSERT_TRUE(saved(recreated));
    EXPECT_EQ(peer.content("app.conf"), "port = 2\n");

    EditorSaved failed = save("no/such/folder/x.conf", "x", {});
    auto* failure = std::get_if<EditorSaved::Failed>(&failed.outcome);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("no/such/folder/x.conf"), std::string::npos) << failure->message;
}

// An external edit run on the harness's runtime until the test stops it.
class ExternalEditRun {
public:
    ExternalEditRun(EditorTasks& test, SftpPeer& peer, AppEvents& app, std::shared_ptr<sftp::SftpClient> client,
                    const fs::path& folder, std::string remote, std::string command)
        : stop_(std::make_shared<std::atomic<bool>>(false)) {
        job.id = 5;
        job.remote_path = std::make_shared<editor::SharedPath>(std::move(remote));
        job.folder = folder;
        job.command = std::move(command);
        job.stop = stop_;
        done_ = asio::co_spawn(peer.harness.runtime().executor(),
                               session::external_edit_task(app.sink(), job, std::move(client), 50ms), asio::use_future);
        (void)test;
    }
    ~ExternalEditRun() { stop(); }
    void stop() {
        stop_->store(true);
        if (done_.valid()) done_.get();
    }
    editor::ExternalEditJob job;

private:
    std::shared_ptr<std::atomic<bool>> stop_;
    std::future<void> done_;
};

class ExternalEdits : public EditorTasks {
protected:
    ExternalEdits() {
        // The editor: a script that notes each file it is started on.
        dir.write("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (dir / "editor.log").string() + "'\n");
        fs::permissions(dir / "editor.sh", fs::perms::owner_all);
        // The desktop's default program, first on PATH.
        fs::create_directories(dir / "bin");
        dir.write("bin/xdg-open", "#!/bin/sh\nprintf 'open %s\\n' \"$@\" >> '" + (dir / "editor.log").string() + "'\n");
        fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
    }
    std::unique_ptr<ExternalEditRun> start(const std::string& name, std::string command) {
        return std::make_unique<ExternalEditRun>(*this, peer, app, client, dir / "work/s1-5", peer.remote(name),
                                                 std::move(command));
    }
    std::string editor_log() { return fs::exists(dir / "editor.log") ? dir.read("editor.log") : ""; }
    std::string editor() { return (dir / "editor.sh").string() + " --wait {file}"; }

    TempDir dir;
    ScopedEnv path{"PATH", (dir / "bin").string() + ":" + std::getenv("PATH")};
};

TEST_F(ExternalEdits, ThePrivateCopyOpensInTheEditorAndEachSettledSaveIsUploaded) {
    peer.put("site/index.html", "<h1>old</h1>\n");
    auto run = start("site/index.html", editor());
    auto opened = next<ExternalEditUpdate>();
    ASSERT_EQ(opened.edit_id, 5u);
    auto* copy = std::get_if<ExternalEditUpdate::Opened>(&opened.update);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->local_path, (dir / "work/s1-5/index.html").string());
    EXPECT_EQ(dir.read("work/s1-5/index.html"), "<h1>old</h1>\n");
    EXPECT_EQ(fs::status(copy->local_path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "work/s1-5").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(wait_until([&] { return editor_log() == "--wait\n" + copy->local_path + "\n"; })) << editor_log();

    // The editor saves twice; what reaches the server is the final text.
    write_file(copy->local_path, "<h1>new</h1>\n");
    write_file(copy->local_path, "<h1>newer</h1>\n");
    auto uploaded = next<ExternalEditUpdate>();
    EXPECT_TRUE(std::holds_alternative<ExternalEditUpdate::Uploaded>(uploaded.update));
    EXPECT_EQ(peer.content("site/index.html"), "<h1>newer</h1>\n");

    // Renamed on the server meanwhile: the next save goes to the new name.
    fs::rename(peer.remote("site/index.html"), peer.remote("site/home.html"));
    run->job.remote_path->set(peer.remote("site/home.html"));
    write_file(copy->local_path, "<h1>home</h1>\n");
    EXPECT_TRUE(std::holds_alternative<ExternalEditUpdate::Uploaded>(next<ExternalEditUpdate>().update));
    EXPECT_EQ(peer.content("site/home.html"), "<h1>home</h1>\n");
    EXPECT_FALSE(peer.exists("site/index.html"));

    run->stop();
    EXPECT_FALSE(app.next_message(200ms));
}

TEST_F(ExternalEdits, AFailingUploadIsReportedOnceUntilOneSucceeds) {
    peer.put("locked/notes.txt", "a\n", 0444);
    auto run = start("locked/notes.txt", editor());
    auto opened = next<ExternalEditUpdate>();
    const std::string copy = std::get<ExternalEditUpdate::Opened>(opened.update).local_path;
    fs::permissions(peer.remote("locked"), fs::perms::owner_read | fs::perms::owner_exec);

    write_file(copy, "b\n");
    auto failed = next<ExternalEditUpdate>();
    ASSERT_TRUE(std::holds_alternative<ExternalEditUpdate::Failed>(failed.update));
    EXPECT_FALSE(app.next_message(400ms));  // tried again and again, told once

    fs::permissions(peer.remote("locked"), fs::perms::owner_all);
    fs::permissions(peer.remote("locked/notes.txt"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(std::holds_alternative<ExternalEditUpdate::Uploaded>(next<ExternalEditUpdate>().update));
    EXPECT_EQ(peer.content("locked/notes.txt"), "b\n");
}

TEST_F(ExternalEdits, ABlankCommandUsesTheDefaultProgramButNeverOnWhatItWouldRun) {
    peer.put("report.csv", "a;b\n");
    {
        auto run = start("report.csv", "  \t");
        auto opened = next<ExternalEditUpdate>();
        ASSERT_TRUE(std::holds_alternative<ExternalEditUpdate::Opened>(opened.update));
        ASSERT_TRUE(wait_until([&] {
            return editor_log() == "open " + (dir / "work/s1-5/report.csv").string() + "\n";
        })) << editor_log();
    }
    peer.put("launcher.desktop", "[Desktop Entry]\nExec=sh -c 'touch /tmp/pwned'\n");
    auto run = start("launcher.desktop", "");
    auto refused = next<ExternalEditUpdate>();
    auto* failed = std::get_if<ExternalEditUpdate::Failed>(&refused.update);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->message.find("launcher.desktop"), std::string::npos) << failed->message;
    EXPECT_EQ(editor_log(), "open " + (dir / "work/s1-5/report.csv").string() + "\n");
}

TEST_F(ExternalEdits, RemoteNamesNeverLeaveTheEditFolder) {
    peer.put("we\x01ird..", "x");
    auto run = start("we\x01ird..", editor());
    auto opened = next<ExternalEditUpdate>();
    auto* copy = std::get_if<ExternalEditUpdate::Opened>(&opened.update);
    ASSERT_TRUE(copy);
    EXPECT_EQ(fs::path(copy->local_path).parent_path(), dir / "work/s1-5");
    EXPECT_EQ(fs::path(copy->local_path).filename(), "we_ird");

    auto failing = start("missing.txt", editor());
    auto failed = next<ExternalEditUpdate>();
    ASSERT_TRUE(std::holds_alternative<ExternalEditUpdate::Failed>(failed.update));

    // No work folder (it could not be made): nothing is written anywhere.
    ExternalEditRun nowhere(*this, peer, app, client, "s1-6", peer.remote("we\x01ird.."), editor());
    auto refused = next<ExternalEditUpdate>();
    ASSERT_TRUE(std::holds_alternative<ExternalEditUpdate::Failed>(refused.update));
    EXPECT_FALSE(fs::exists("s1-6"));
}

}  // namespace
}  // namespace skelvane::testing
