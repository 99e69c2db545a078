/*
 * Follows files edited in an external program, from opening through uploads to finishing. Opening
 * a file adds an entry and hands out a job, which the rig records without running; the tests then
 * apply the updates a running job would send. Entry and job share the remote path and the stop
 * flag, and through these a move or a stop reaches a watcher already at work. One test starts a
 * real script as the editor.
 */
#include "ui/editor/external_edits.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>

#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"
#include "ui/editor/editor_rig.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

namespace fs = std::filesystem;
using session::events::ExternalEditUpdate;

struct Rig {
    testing::EnglishTexts english;
    skelvane::testing::TempDir dir;
    std::vector<ExternalEdit> edits;
    // Ids are raised before use, so the first edit gets 11 and the second 12.
    std::uint64_t next_id = 10;
    std::vector<editor::ExternalEditJob> jobs;
    ExternalEditsContext context() {
        // The context points at next_id and its callback at the rig, so several contexts continue
        // one numbering, and none may be used after the rig is gone.
        return {3, &next_id, dir / "work", "", [this](editor::ExternalEditJob job) { jobs.push_back(std::move(job)); }};
    }
    // Taking the event field's own type lets the tests pass Opened, Uploaded or Failed directly.
    EditEventResult apply(std::uint64_t id, decltype(ExternalEditUpdate::update) update) {
        return apply_external_edit_update(edits, ExternalEditUpdate{id, std::move(update)});
    }
};

TEST(ExternalEdits, AnEditLoadsThenWatchesItsCopyAndReportsEachUpload) {
    Rig rig;
    open_in_external_editor(rig.edits, "/etc/nginx/nginx.conf", rig.context());
    ASSERT_EQ(rig.edits.size(), 1u);
    ASSERT_EQ(rig.jobs.size(), 1u);
    // This reference stays good because the test opens no second edit, which could move the
    // entries.
    const ExternalEdit& edit = rig.edits[0];
    EXPECT_EQ(edit.id, 11u);
    EXPECT_EQ(edit.status, "Loading…");
    EXPECT_FALSE(edit.local_path);
    EXPECT_EQ(rig.jobs[0].id, 11u);
    // The folder name joins session 3 and edit 11, so two files with the same name do not
    // overwrite each other's copies.
    EXPECT_EQ(rig.jobs[0].folder, rig.dir / "work/s3-11");
    // This and the stop flag below compare pointers, not contents: the job must hold the very
    // objects of the entry, or later changes would not reach it.
    EXPECT_EQ(rig.jobs[0].remote_path, edit.remote_path);
    EXPECT_EQ(rig.jobs[0].stop, edit.stop_flag);

    const fs::path copy = rig.dir / "work/s3-11/nginx.conf";
    EXPECT_EQ(rig.apply(11, ExternalEditUpdate::Opened{copy.string()}).notice, std::nullopt);
    EXPECT_EQ(edit.local_path, copy);
    EXPECT_EQ(edit.status, "Opened, waiting for save");

    auto uploaded = rig.apply(11, ExternalEditUpdate::Uploaded{});
    EXPECT_TRUE(uploaded.refresh_listing);
    EXPECT_EQ(uploaded.notice, (session::Notice{"nginx.conf: changes uploaded to the server", false}));
    // Only the beginning of the status is fixed here.
    EXPECT_TRUE(edit.status.starts_with("Uploaded to the server (")) << edit.status;

    auto failed = rig.apply(11, ExternalEditUpdate::Failed{"permission denied"});
    EXPECT_EQ(failed.notice, (session::Notice{"nginx.conf: permission denied", true}));
    EXPECT_FALSE(failed.refresh_listing);
    EXPECT_TRUE(edit.error);
    EXPECT_FALSE(edit.finished);  // it has its copy: the watcher tries again
    EXPECT_EQ(edit.status, "Error: permission denied");

    EXPECT_EQ(rig.apply(99, ExternalEditUpdate::Uploaded{}).notice, std::nullopt);  // no such edit
}

TEST(ExternalEdits, AFailureBeforeTheCopyEndsTheEditAndOpeningAgainStartsAfresh) {
    Rig rig;
    open_in_external_editor(rig.edits, "/big.iso", rig.context());
    rig.apply(11, ExternalEditUpdate::Failed{"File too large"});
    // Without a local copy there is nothing to watch, so the failure ends the edit. A finished
    // entry does not count as open, and the next call adds a second one beside it.
    EXPECT_TRUE(rig.edits[0].finished);
    open_in_external_editor(rig.edits, "/big.iso", rig.context());
    EXPECT_EQ(rig.edits.size(), 2u);
    EXPECT_EQ(rig.jobs.size(), 2u);

    // Not connected: nothing starts.
    ExternalEditsContext offline = rig.context();
    // An empty start callback is what marks a session without a connection.
    offline.start = nullptr;
    open_in_external_editor(rig.edits, "/other", offline);
    EXPECT_EQ(rig.edits.size(), 2u);
}

TEST(ExternalEdits, OpeningAWatchedFileAgainStartsTheEditorOnTheSameCopy) {
    Rig rig;
    const fs::path log = rig.dir / "editor.log";
    // The script writes its first argument to the log, which shows which file the editor was
    // started on.
    rig.dir.write("editor.sh", "#!/bin/sh\necho \"$1\" >> '" + log.string() + "'\n");
    fs::permissions(rig.dir / "editor.sh", fs::perms::owner_all);
    ExternalEditsContext context = rig.context();
    context.command = (rig.dir / "editor.sh").string();
    open_in_external_editor(rig.edits, "/srv/app.py", context);
    const fs::path copy = rig.dir / "work/s3-11/app.py";
    rig.apply(11, ExternalEditUpdate::Opened{copy.string()});
    // The rig ran no job for the first opening, so this second call alone starts the script, and
    // the log gets one line.
    open_in_external_editor(rig.edits, "/srv/app.py", context);
    EXPECT_EQ(rig.jobs.size(), 1u);
    EXPECT_EQ(rig.edits.size(), 1u);
    ASSERT_TRUE(skelvane::testing::wait_until([&] { return fs::exists(log); }));
    // The shell creates the log before echo writes into it, so its existence does not yet mean the
    // line is there.
    ASSERT_TRUE(
        skelvane::testing::wait_until([&] { return skelvane::testing::read_file(log) == copy.string() + "\n"; }));
}

TEST(ExternalEdits, MovesOnTheServerReachTheEntryAndItsWatcher) {
    Rig rig;
    for (const char* path : {"/srv/app/main.py", "/srv/app", "/srv/application.py", "/srv/app/lib/util.py"})
        open_in_external_editor(rig.edits, path, rig.context());
    // The trailing slash makes no difference: /srv/app itself moves as well, while
    // /srv/application.py stays.
    remap_external_edits(rig.edits, "/srv/app/", "/opt/app");
    std::vector<std::string> now;
    // The paths are read through the jobs, not the entries, since the watcher uploads to the path
    // its job holds.
    for (const editor::ExternalEditJob& job : rig.jobs) now.push_back(job.remote_path->get());
    EXPECT_EQ(
        now, (std::vector<std::string>{"/opt/app/main.py", "/opt/app", "/srv/application.py", "/opt/app/lib/util.py"}));
    remap_external_edits(rig.edits, "/opt/app/main.py", "/main.py");
    EXPECT_EQ(rig.jobs[0].remote_path->get(), "/main.py");
}

TEST(ExternalEdits, FinishingAnEditStopsItsWatcherAndDeletesItsCopy) {
    Rig rig;
    open_in_external_editor(rig.edits, "/a/one.txt", rig.context());
    open_in_external_editor(rig.edits, "/a/two.txt", rig.context());
    const fs::path copy = rig.dir / "work/s3-11/one.txt";
    skelvane::testing::write_file(copy, "text");
    rig.apply(11, ExternalEditUpdate::Opened{copy.string()});
    // This edit failed before it had a copy, yet it stays listed and is counted below.
    rig.apply(12, ExternalEditUpdate::Failed{"no such file"});

    testing::HeadlessUi ui;
    auto draw = [&] { testing::in_window([&] { show_external_edits(rig.edits, 3, ""); }, {900, 300}); };
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("In external editor: 2"));
    EXPECT_TRUE(ui.find_text("Error: no such file"));
    auto finish = ui.find_text("Finish");
    ASSERT_TRUE(finish);
    // The flag is kept here because the click removes the entry, while the watcher's job still
    // looks at the same flag.
    auto stop = rig.edits[0].stop_flag;
    ui.click(ImRect(finish->min, finish->max).GetCenter(), draw);
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_EQ(rig.edits[0].id, 12u);
    EXPECT_TRUE(stop->load());
    EXPECT_FALSE(fs::exists(rig.dir / "work/s3-11"));
    EXPECT_FALSE(rig.edits[0].stop_flag->load());

    // Stopping raises the flags and leaves the entries in the list, unlike Finish.
    stop_external_edits(rig.edits);
    EXPECT_TRUE(rig.edits[0].stop_flag->load());
    EXPECT_EQ(rig.edits.size(), 1u);
}

}  // namespace
}  // namespace skelvane::ui
