// Dragging entries out of the window and files dropped onto it, without a
// server: events are built as the tasks would send them; the copies are
// real files, since whether a copy may be reused depends on them.
#include "ui/sftp_view/drag_out.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/temp_dir.hpp"
#include "i18n/i18n.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/drops.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;
namespace ev = session::events;
namespace fs = std::filesystem;

// The name is what follows the last slash: for "/srv/a.txt" the slash is at 4 and the name starts
// at 5. Without a slash, npos + 1 wraps to 0 and the whole path is the name. The fixed default
// time lets two calls with the same path and size give entries that count as unchanged.
sftp::FileEntry remote_file(std::string path, std::uint64_t size, std::optional<std::uint32_t> mtime = 100) {
    sftp::FileEntry e;
    // Taken before the next line moves the path away.
    e.name = path.substr(path.rfind('/') + 1);
    e.path = std::move(path);
    e.size = size;
    e.mtime = mtime;
    return e;
}

// googletest builds a new fixture for each test, so no cache entry or running preparation carries
// over.
struct DragRig : ::testing::Test {
    config::HostProfile profile;
    FilesViewState view{profile};
    FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};
    skelvane::testing::TempDir local;

    std::optional<session::Notice> apply(session::SessionEvent event) { return apply_sftp_event(view, event, tasks); }

    // A running preparation, as stage one starts it.
    std::shared_ptr<sftp::TransferProgress> preparing(std::uint64_t id) {
        // Shared with the view, so a test can still read the flags after the view has dropped its
        // preparation.
        auto progress = std::make_shared<sftp::TransferProgress>();
        view.drag_prep = DragPrep{progress, id};
        return progress;
    }
    // A copy on disk of `entry`, recorded as its preparation reports it.
    files::DragCopy copy_of(const sftp::FileEntry& entry, std::string_view bytes) {
        const fs::path path = local / entry.name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before the local stamp is taken below.
        std::ofstream(path) << bytes;
        // Two stamps: the server's time and size as listed, and those of the copy on disk. Reuse
        // depends on both still matching.
        return {entry.path, path, sftp::FileStamp{entry.mtime, entry.size}, files::local_stamp(path)};
    }
    session::SessionEvent ready(std::uint64_t id, std::vector<files::DragCopy> copies) {
        return ev::DragReady{std::make_shared<std::vector<files::DragCopy>>(std::move(copies)), id};
    }
};

TEST_F(DragRig, OnlyTheRunningPreparationsAnswerCounts) {
    const auto a = remote_file("/srv/a.txt", 3);
    sftp::FileEntry folder = remote_file("/srv/dir", 0);
    folder.is_dir = true;
    preparing(7);

    // Id 6 against the running 7: the answer is dropped without a notice.
    EXPECT_FALSE(apply(ready(6, {copy_of(a, "abc")})));
    EXPECT_TRUE(view.drag_prep) << "an older preparation's answer changes nothing";
    EXPECT_FALSE(view.drag_out_ready);

    // Neither stamp is set, so there is nothing to compare later. The folder is still handed to
    // the drag, after the file, but gets no cache entry.
    files::DragCopy folder_copy{folder.path, local / "dir", std::nullopt, std::nullopt};
    EXPECT_FALSE(apply(ready(7, {copy_of(a, "abc"), folder_copy})));
    EXPECT_FALSE(view.drag_prep);
    EXPECT_EQ(view.drag_out_ready, (std::vector<fs::path>{local / "a.txt", local / "dir"}));
    EXPECT_TRUE(view.drag_cache.contains(a.path));
    EXPECT_FALSE(view.drag_cache.contains(folder.path)) << "a folder is never reused";

    preparing(9);
    // A failure also ends the preparation; left in place, it would make later drags be dropped.
    auto notice = apply(ev::DragReady{std::unexpected(std::string("нет места")), 9});
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->error);
    EXPECT_EQ(notice->text, tr("Подготовка к перетаскиванию: {e}", {{"e", "нет места"}}));
    EXPECT_FALSE(view.drag_prep);
}

TEST_F(DragRig, ACopyIsReusedOnlyWhileTheRemoteFileAndTheCopyAreUnchanged) {
    const auto a = remote_file("/srv/a.txt", 3);
    const auto b = remote_file("/srv/b.txt", 5);
    preparing(2);
    apply(ready(2, {copy_of(a, "abc"), copy_of(b, "bbbbb")}));
    // Asked for in the opposite order to the one reported: the result follows the request.
    EXPECT_EQ(cached_drag_copies(view, {b, a}), (std::vector<fs::path>{local / "b.txt", local / "a.txt"}));

    // Path, size and time equal those of the cached file, so only the folder flag can refuse it.
    sftp::FileEntry folder = remote_file("/srv/a.txt", 3);
    folder.is_dir = true;
    struct Case {
        const char* what;
        sftp::FileEntry entry;
    };
    const Case changed[] = {
        {"other size on the server", remote_file("/srv/a.txt", 4)},
        {"other time on the server", remote_file("/srv/a.txt", 3, 101)},
        {"time now unknown", remote_file("/srv/a.txt", 3, std::nullopt)},
        {"never copied", remote_file("/srv/c.txt", 3)},
        {"a folder", folder},
    };
    // b is still reusable here, so one unusable entry voids the whole answer instead of giving a
    // partial list.
    for (const Case& c : changed) EXPECT_FALSE(cached_drag_copies(view, {b, c.entry})) << c.what;

    // The user edited one copy and removed the other: both are made again.
    std::ofstream(local / "a.txt", std::ios::app) << "edited";
    // The append took the copy from 3 to 9 bytes, so its size differs whatever time the file
    // system recorded.
    EXPECT_FALSE(cached_drag_copies(view, {a}));
    fs::remove(local / "b.txt");
    EXPECT_FALSE(cached_drag_copies(view, {b}));
}

TEST_F(DragRig, LeavingTheWindowUsesTheCacheOrWaitsForTheRunningPreparation) {
    const auto a = remote_file("/srv/a.txt", 3);
    preparing(2);
    apply(ready(2, {copy_of(a, "abc")}));
    // The answer above already filled this; emptied so that the next check sees only what leaving
    // the window puts there.
    view.drag_out_ready.reset();

    EXPECT_FALSE(drag_out_of_window(view, {a}, tasks));
    EXPECT_EQ(view.drag_out_ready, std::vector<fs::path>{local / "a.txt"});
    EXPECT_FALSE(view.drag_prep);

    // A window that cannot hand files to other programs: leaving it does nothing.
    view.drag_out_ready.reset();
    // The copy of a is still cached, so the flag alone keeps the list empty.
    view.drag_out_possible = false;
    drag_out_of_window(view, {a}, tasks);
    EXPECT_FALSE(view.drag_out_ready);
    view.drag_out_possible = true;

    // While a preparation runs a further drag is dropped.
    view.drag_out_ready.reset();
    // Even an entry with a reusable copy is dropped now, and the running preparation keeps its id.
    preparing(5);
    drag_out_of_window(view, {a}, tasks);
    EXPECT_FALSE(view.drag_out_ready);
    EXPECT_EQ(view.drag_prep->id, 5u);

    // Nothing cached and no client: nothing starts.
    view.drag_prep.reset();
    drag_out_of_window(view, {remote_file("/srv/new.txt", 1)}, tasks);
    EXPECT_FALSE(view.drag_prep);
    EXPECT_TRUE(view.staging_dirs.empty());
}

TEST_F(DragRig, AReconnectCancelsThePreparation) {
    // This reference outlives the one the reset drops from the view, so the cancelled flag can
    // still be read.
    auto progress = preparing(4);
    view.reset();
    EXPECT_TRUE(progress->cancelled);
    EXPECT_FALSE(view.drag_prep);
}

TEST_F(DragRig, MovedEntriesLoseTheirCopies) {
    // Moving "/a" takes "/a" and "/a/x.txt" with it; "/ab" only shares leading characters and must
    // stay.
    for (const char* path : {"/a", "/a/x.txt", "/ab", "/b/y.txt"})
        view.drag_cache[path] = LocalCopy{local / "c", {}, std::nullopt};
    forget_moved_copies(view, {{"/a", "/b/a"}, {"/b/y.txt", "/y.txt"}});
    EXPECT_EQ(view.drag_cache.size(), 1u);
    EXPECT_TRUE(view.drag_cache.contains("/ab"));
}

TEST_F(DragRig, PreparedCopiesGoToTheWindowsDragWhileTheButtonIsHeld) {
    ui::testing::HeadlessUi ui;
    std::vector<std::vector<fs::path>> started;
    // Each call is recorded before its result is chosen, so a refused drag counts too. The first
    // call succeeds and later ones fail.
    FilesWindow window{{}, false, [&](std::vector<fs::path> files) -> Status {
                           started.push_back(std::move(files));
                           if (started.size() > 1) return fail("the X server refused the XdndSelection");
                           return {};
                       }};
    std::optional<session::Notice> notice;
    // The window pointer is captured by value because the parameter is gone by the time the frame
    // runs the inner lambda.
    auto stage_two = [&](const FilesWindow* w) { return [&, w] { notice = hand_out_drag_copies(view, w); }; };
    const std::vector<fs::path> copies{local / "a.txt"};

    struct Case {
        const char* what;
        bool held;
        const FilesWindow* window;
        std::optional<session::Notice> notice;
        // A running total over the cases, so their order matters.
        std::size_t drags;
    };
    const std::string again = tr("Файлы подготовлены — перетащите их ещё раз");
    const Case cases[] = {
        {"held: the drag starts", true, &window, std::nullopt, 1},
        {"held, the drag fails", true, &window,
         session::Notice{tr("не удалось начать перетаскивание: {e}", {{"e", "the X server refused the XdndSelection"}}),
                         true},
         2},
        {"released: drag again", false, &window, session::Notice{again, false}, 2},
        {"no native window", true, nullptr, session::Notice{again, false}, 2},
    };
    for (const Case& c : cases) {
        ui.mouse_button(ImGuiMouseButton_Left, c.held);
        // Refilled for each case, since every outcome, a failed drag included, empties it.
        view.drag_out_ready = copies;
        ui.frame(stage_two(c.window));
        EXPECT_EQ(notice, c.notice) << c.what;
        EXPECT_FALSE(view.drag_out_ready) << c.what;
        EXPECT_EQ(started.size(), c.drags) << c.what;
    }
    EXPECT_EQ(started.front(), copies);
}

TEST(DragPrep, Percentage) {
    sftp::TransferProgress progress;
    progress.done = 50;
    progress.total = 100;
    EXPECT_EQ(drag_prep_percent(progress), 50u);
    // A total of zero must give 0 and not a division by zero.
    progress.total = 0;
    progress.done = 0;
    EXPECT_EQ(drag_prep_percent(progress), 0u);
}

TEST(Drops, OwnDragCopiesAreNotUploadedAgain) {
    // One directory ends in a slash and one does not; both must match the files below them.
    const std::vector<fs::path> staging{"/tmp/Skelvane-9/drag-1", "/tmp/Skelvane-9/drag-2/"};
    struct Case {
        const char* path;
        bool kept;
    };
    // Whole path components are compared, so "drag-10" is not inside "drag-1". ".." is resolved
    // first: "drag-1/../drag-3" is outside, "x/../drag-1" inside. A relative path is refused.
    const Case cases[] = {
        {"/home/u/a.txt", true},
        {"/tmp/Skelvane-9/drag-1/a.txt", false},
        {"/tmp/Skelvane-9/drag-2/dir/b.txt", false},
        {"/tmp/Skelvane-9/drag-10/a.txt", true},
        {"/tmp/Skelvane-9/drag-1/../drag-3/a.txt", true},
        {"/tmp/Skelvane-9/x/../drag-1/a.txt", false},
        {"relative.txt", false},
    };
    for (const Case& c : cases) {
        auto kept = drops_to_upload({c.path}, staging);
        EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.path;
    }
    // The staged file drops out of the middle and the others keep the order of the drop, unsorted.
    EXPECT_EQ(drops_to_upload({"/b", "/tmp/Skelvane-9/drag-1/x", "/a"}, staging), (std::vector<fs::path>{"/b", "/a"}));
}

}  // namespace
}  // namespace skelvane::ui
