// The transfer tasks of the file browser, driven as the browser drives them.
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "platform/work_folder.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/client.hpp"
#include "sftp/listing.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using namespace session::events;
namespace fs = std::filesystem;

// Tests run a task on the peer's harness with the `client` of the base fixture and read its events
// from `app`. `local` stands for the user's own disk, while staging folders come from
// `new_staging`.
class TransferTasks : public SftpPeerTest {
protected:
    // The destructor's body runs before the members are destroyed, so the work folder goes while
    // `app` and `local` still exist.
    ~TransferTasks() override { platform::remove_local_work_dir(); }
    fs::path new_staging(std::string_view label) { return sftp::staging_dir(label).value(); }
    template <class Event>
    Event next() {
        return next_event<Event>(app);
    }
    void nothing_more() { EXPECT_FALSE(app.next_message(20ms)); }
    // Returns the entries in the order of `names`, not of the listing, so that tests can index the
    // result by what they asked for. A name that is not there is left out without an error, and
    // the listing itself has to succeed, as `all` is dereferenced unchecked.
    std::vector<sftp::FileEntry> entries(std::initializer_list<std::string_view> names) {
        auto all = peer.harness.run(sftp::list_dir(client, peer.remote("")));
        std::vector<sftp::FileEntry> picked;
        for (auto name : names) {
            for (const auto& e : *all)
                if (e.name == name) picked.push_back(e);
        }
        return picked;
    }
    // A fresh counter for each task, so that no task adds to the numbers of another.
    std::shared_ptr<sftp::TransferProgress> progress() { return std::make_shared<sftp::TransferProgress>(); }

    AppEvents app;
    TempDir local;
};

TEST_F(TransferTasks, UploadAndDownloadReportTheirRow) {
    write_file(local / "report.pdf", "pdf");
    auto guard = std::make_shared<files::StagingGuard>(local / "staged");
    fs::create_directories(local / "staged");
    // The task gets a copy of the guard while the test keeps its own, so the staged folder
    // outlives this failed upload. The 7 comes back in the event, which is how a result finds its
    // row.
    peer.harness.run(session::upload_paths(app.sink(), client, local / "report.pdf", peer.remote("sub"), "report.pdf",
                                           progress(), 7, guard));
    auto failed = next<TransferDone>();
    EXPECT_EQ(failed.transfer_id, 7u);
    EXPECT_FALSE(failed.result);  // no folder "sub" there

    peer.folder("sub");
    // Here the guard is moved in: once the task has ended nobody holds it, and the folder is
    // removed.
    peer.harness.run(session::upload_paths(app.sink(), client, local / "report.pdf", peer.remote("sub"), "report.pdf",
                                           progress(), 8, std::move(guard)));
    EXPECT_EQ(next<TransferDone>().result, "report.pdf загружен в " + peer.remote("sub"));
    EXPECT_FALSE(fs::exists(local / "staged"));  // the last holder let the guard go
    EXPECT_EQ(peer.content("sub/report.pdf"), "pdf");

    // Neither `into` nor `into/sub` exists yet; the download makes both.
    peer.harness.run(session::download_task(app.sink(), client, peer.remote("sub"), local / "into/sub", progress(), 9));
    EXPECT_EQ(next<TransferDone>().result, "Сохранено: " + (local / "into/sub").string());
    EXPECT_EQ(read_file(local / "into/sub/report.pdf"), "pdf");
    nothing_more();
}

TEST_F(TransferTasks, CopiesForAnotherWindow) {
    peer.put("a", "1");
    peer.put("b", "2");
    peer.put("c/d", "3");
    auto guard = std::make_shared<files::StagingGuard>(new_staging("copy"));
    // Success sends two events, the outcome of the row and then the copy for the other window. The
    // count of 3 is of the entries given: folder `c` counts once, whatever it holds.
    peer.harness.run(session::cross_window_copy_task(app.sink(), client, entries({"a", "b", "c"}), "/target", guard, 42,
                                                     progress(), 3));
    EXPECT_EQ(next<TransferDone>().result, "Скачано для копирования: 3");
    auto copy = next<CrossWindowCopy>();
    EXPECT_EQ(copy.target_dir, "/target");
    EXPECT_EQ(copy.target_session, 42u);
    ASSERT_EQ(copy.local_paths.size(), 3u);
    // The local paths follow the order of the entries, so index 2 is folder `c`.
    EXPECT_EQ(read_file(copy.local_paths[2] + "/d"), "3");
    // Masked with all permission bits, the mode must be exactly 0700: nothing for the group or for
    // others.
    EXPECT_EQ(fs::status(guard->folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // The staging folder must be new: a second task on the same one fails
    // before anything is downloaded, and sends no copy.
    peer.harness.run(session::cross_window_copy_task(app.sink(), client, entries({"a"}), "/target", guard, 42,
                                                     progress(), 4));
    EXPECT_FALSE(next<TransferDone>().result);

    // Outside the private work folder nothing is staged.
    auto elsewhere = std::make_shared<files::StagingGuard>(local / "elsewhere");
    peer.harness.run(session::cross_window_copy_task(app.sink(), client, entries({"a"}), "/target", elsewhere, 42,
                                                     progress(), 4));
    EXPECT_FALSE(next<TransferDone>().result);
    EXPECT_FALSE(fs::exists(local / "elsewhere/a"));
    nothing_more();
}

TEST_F(TransferTasks, ClipboardReusesUnchangedCopies) {
    peer.put("same", "s");
    peer.put("changed", "c");
    peer.put("edited", "e");
    peer.folder("dir");
    write_file(local / "cached_same", "cached");
    write_file(local / "cached_changed", "cached");
    write_file(local / "cached_edited", "cached");
    auto listed = entries({"same", "changed", "dir", "edited"});
    // Each remote path maps to a local copy, the remote time and size it was made from, and the
    // local file's stamp at that moment. Only `same` agrees on all of them. `changed` is recorded
    // with size 2 while the remote file has 1 byte, `dir` is a folder and is not reused even with
    // matching stamps, and `edited` grows from 6 to 19 bytes below. Its stamp has to be taken
    // before that write, or the edit would go unnoticed.
    session::CopyCache cache{
        {listed[0].path, {local / "cached_same", {listed[0].mtime, listed[0].size}, files::local_stamp(local / "cached_same")}},
        {listed[1].path,
         {local / "cached_changed", {listed[1].mtime, listed[1].size + 1}, files::local_stamp(local / "cached_changed")}},
        {listed[2].path, {local / "cached_same", {listed[2].mtime, listed[2].size}, files::local_stamp(local / "cached_same")}},
        {listed[3].path,
         {local / "cached_edited", {listed[3].mtime, listed[3].size}, files::local_stamp(local / "cached_edited")}},
    };
    // The user changed this copy since it was made: it is the remote file no longer.
    write_file(local / "cached_edited", "cached, then edited");
    const auto staging = new_staging("clip");
    peer.harness.run(session::clipboard_copy_task(app.sink(), client, staging, listed, cache, progress(), 5));
    auto ready = next<ClipboardReady>();
    ASSERT_TRUE(ready.result);
    // Reused and fresh copies come back in one list in the order of `listed`: only the first path
    // points outside the staging folder.
    EXPECT_EQ(*ready.result, (std::vector<std::string>{(local / "cached_same").string(), (staging / "changed").string(),
                                                        (staging / "dir").string(), (staging / "edited").string()}));
}

// Entries whose names come out alike locally ("a:b" and "a?b") land side by
// side, the second numbered, in every task that puts several into a folder.
TEST_F(TransferTasks, AlikeNamesNeverReplaceEachOther) {
    // Both `:` and `?` become `_`, so both files want the local name `a_b`. The one listed first
    // gets it and the other becomes `a_b (2)`.
    peer.put("a:b", "first");
    peer.put("a?b", "second");
    const auto listed = entries({"a:b", "a?b"});
    // The contents are checked as well as the paths, since two files swapped under the right names
    // would pass on the paths alone.
    auto expect_both = [](const std::vector<std::string>& paths, const fs::path& folder) {
        EXPECT_EQ(paths, (std::vector<std::string>{(folder / "a_b").string(), (folder / "a_b (2)").string()}));
        EXPECT_EQ(read_file(folder / "a_b"), "first");
        EXPECT_EQ(read_file(folder / "a_b (2)"), "second");
    };

    const auto clip = new_staging("clip");
    // With an empty cache both files have to be downloaded.
    peer.harness.run(session::clipboard_copy_task(app.sink(), client, clip, listed, {}, progress(), 1));
    auto clipboard = next<ClipboardReady>();
    ASSERT_TRUE(clipboard.result) << clipboard.result.error();
    expect_both(*clipboard.result, clip);

    const auto drag = new_staging("drag");
    peer.harness.run(session::drag_copy_task(app.sink(), client, drag, listed, progress(), 2));
    auto dragged = next<DragReady>();
    ASSERT_TRUE(dragged.result) << dragged.result.error();
    std::vector<std::string> drag_paths;
    for (const auto& copy : **dragged.result) drag_paths.push_back(copy.local_path.string());
    expect_both(drag_paths, drag);

    auto guard = std::make_shared<files::StagingGuard>(new_staging("copy"));
    peer.harness.run(session::cross_window_copy_task(app.sink(), client, listed, "/target", guard, 42, progress(), 3));
    EXPECT_TRUE(next<TransferDone>().result);
    expect_both(next<CrossWindowCopy>().local_paths, guard->folder);
    nothing_more();
}

TEST_F(TransferTasks, DragCopiesAndDropFetch) {
    peer.put("f", "file");
    peer.folder("d");
    const auto staging = new_staging("drag");
    auto listed = entries({"f", "d"});
    peer.harness.run(session::drag_copy_task(app.sink(), client, staging, listed, progress(), 6));
    auto ready = next<DragReady>();
    ASSERT_TRUE(ready.result);
    ASSERT_EQ((*ready.result)->size(), 2u);
    // The stamp holds the remote time and size, 4 bytes for "file". A folder has none.
    EXPECT_EQ((*ready.result)->at(0).stamp, (sftp::FileStamp{listed[0].mtime, 4}));
    EXPECT_EQ((*ready.result)->at(1).stamp, std::nullopt);
    EXPECT_EQ((*ready.result)->at(0).local_stamp, files::local_stamp(staging / "f"));
    // Two empty stamps would also compare equal above, so this makes sure there is one.
    EXPECT_TRUE((*ready.result)->at(0).local_stamp);

    // The outer optional tells whether the callback ran, the inner one carries its error.
    // Assigning an empty `e` still sets the outer, so a success reads as set outside and empty
    // inside.
    std::optional<std::optional<std::string>> told;
    peer.harness.run(session::drop_fetch_task(
        app.sink(), client, peer.remote("f"), local / "dropped", [&](std::optional<std::string> e) { told = e; },
        progress(), 10));
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, std::nullopt);
    EXPECT_EQ(next<TransferDone>().result, "Сохранено: " + (local / "dropped").string());
    EXPECT_EQ(read_file(local / "dropped"), "file");
}

TEST_F(TransferTasks, MovesSkipTheirOwnFolderAndNeverReplace) {
    peer.put("x", "x");
    peer.put("y", "y");
    // The name `y` is taken in the target, so one call has to move `x` and refuse `y`: a refusal
    // does not stop the rest of the batch.
    peer.put("dest/y", "theirs");
    peer.harness.run(session::move_entries_task(app.sink(), client, entries({"x", "y"}), peer.remote("dest")));
    auto moved = next<MovedOrCopied>();
    ASSERT_EQ(moved.moved.size(), 1u);
    EXPECT_EQ(moved.moved[0], std::pair(peer.remote("x"), peer.remote("dest/x")));
    ASSERT_EQ(moved.failed.size(), 1u);
    // A failure is listed by the entry's name with its message, a move by its full old and new
    // paths.
    EXPECT_EQ(moved.failed[0].first, "y");
    EXPECT_TRUE(moved.failed[0].second.ends_with("уже существует"));

    // Into the folder that holds it: neither moved nor failed.
    auto home = peer.remote("");
    // Drops the final slash, so that the target is spelled like the parent folder in the entry's
    // path.
    home.pop_back();
    // `y` is still in its old place, as its move was refused above.
    peer.harness.run(session::move_entries_task(app.sink(), client, entries({"y"}), home));
    auto same = next<MovedOrCopied>();
    EXPECT_TRUE(same.moved.empty());
    EXPECT_TRUE(same.failed.empty());
}

}  // namespace
}  // namespace skelvane::testing
