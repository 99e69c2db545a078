/*
 * Checks how a session's documents behave when files are opened, edited, saved, moved and closed,
 * with no server behind them. The rig records load and save requests in vectors, and the tests
 * play the server by applying the answers as events. That leaves the time between a request and
 * its answer open, so typing or a second save can be placed there. A document returned by the rig
 * is a reference into its vector, good only until another document is added.
 */
#include "ui/editor/editor_docs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/editor/editor_rig.hpp"

namespace skelvane::ui {
namespace {

using session::events::EditorOpened;
using session::events::EditorSaved;

using Rig = testing::EditorRig;

TEST(EditorDocs, ALoadedFileBecomesADocumentAndAFailureANotice) {
    Rig rig;
    EditorDoc& doc = rig.open("/etc/nginx/nginx.conf", "worker_processes 4;\n");
    EXPECT_EQ(doc.id, 1u);
    EXPECT_EQ(doc.language(), "ini");
    EXPECT_EQ(doc.text(), "worker_processes 4;\n");
    EXPECT_FALSE(doc.dirty());
    EXPECT_TRUE(doc.open);
    // Opening a second document may move the vector's elements, so doc is not used from here on.
    EXPECT_EQ(rig.open("/srv/empty.py", "").text(), "");
    EXPECT_EQ(rig.docs.back().id, 2u);

    // The trailing slash of the path is dropped before its last part is taken, so the notice names
    // huge.log.
    auto failed =
        rig.apply(EditorOpened{"/var/log/huge.log/", std::unexpected("File too large (9.0 MB), limit 8.0 MB")});
    EXPECT_EQ(failed.notice, (session::Notice{"huge.log: File too large (9.0 MB), limit 8.0 MB", true}));
    EXPECT_EQ(rig.docs.size(), 2u);
}

TEST(EditorDocs, OpeningAnOpenPathShowsItAgainWithoutLoading) {
    Rig rig;
    EditorDoc& doc = rig.open("/a.txt", "x");
    doc.open = false;
    open_in_editor(rig.docs, "/a.txt", rig.remote);
    EXPECT_TRUE(doc.open);
    // The rig opens documents by applying the event directly, so an entry in loads could only come
    // from open_in_editor.
    EXPECT_TRUE(rig.loads.empty());
    open_in_editor(rig.docs, "/b.txt", rig.remote);
    open_in_editor(rig.docs, "/b.txt", rig.remote);  // loads twice until the first arrives
    EXPECT_EQ(rig.loads, (std::vector<std::string>{"/b.txt", "/b.txt"}));
    open_in_editor(rig.docs, "/c.txt", EditorRemote{});  // not connected
    EXPECT_EQ(rig.loads.size(), 2u);
}

TEST(EditorDocs, ASaveMarksSavedExactlyTheTextItSent) {
    Rig rig;
    EditorDoc& doc = rig.open("/srv/app.py", "print(1)\n");
    // A new document's caret stands at the start. Without this move the typed line would land
    // before print(1).
    doc.editor.buffer.move_caret_to(doc.text().size(), false);
    doc.editor.buffer.type("print(2)\n");
    ASSERT_TRUE(doc.dirty());
    start_editor_save(doc, rig.remote, false);
    ASSERT_EQ(rig.saves.size(), 1u);
    EXPECT_EQ(rig.saves[0].text, "print(1)\nprint(2)\n");
    EXPECT_EQ(rig.saves[0].stamp, (sftp::FileStamp{100, 5}));
    EXPECT_FALSE(rig.saves[0].force);
    EXPECT_TRUE(doc.saving);

    // Typing while it runs; a second save waits for the first to end.
    doc.editor.buffer.type("print(3)\n");
    start_editor_save(doc, rig.remote, false);
    // Forcing overrides a conflict on the server, not a save that is still running.
    start_editor_save(doc, rig.remote, true);
    EXPECT_EQ(rig.saves.size(), 1u);

    auto saved = rig.apply(EditorSaved{doc.id, EditorSaved::Saved{{200, 18}}});
    EXPECT_EQ(saved.notice, (session::Notice{"app.py saved", false}));
    EXPECT_TRUE(saved.refresh_listing);
    EXPECT_FALSE(doc.saving);
    // The saved text is the one kept when the save began, not the buffer at the time of the
    // answer. Taking the buffer would count print(3) as saved and lose it on closing.
    EXPECT_EQ(doc.saved_text(), "print(1)\nprint(2)\n");
    EXPECT_EQ(doc.stamp, (sftp::FileStamp{200, 18}));
    EXPECT_TRUE(doc.dirty());  // the third line was not sent
    EXPECT_FALSE(doc.pending_text);

    start_editor_save(doc, rig.remote, false);
    rig.apply(EditorSaved{doc.id, EditorSaved::Saved{{201, 27}}});
    EXPECT_FALSE(doc.dirty());
    // An answer may come for a document that is no longer in the list; it is dropped without a
    // notice.
    EXPECT_EQ(rig.apply(EditorSaved{77, EditorSaved::Saved{}}).notice, std::nullopt);  // gone
}

TEST(EditorDocs, ConflictsAndFailuresKeepTheTextAndSayWhy) {
    Rig rig;
    EditorDoc& doc = rig.open("/etc/hosts", "127.0.0.1 localhost\n");
    doc.editor.buffer.type("# ");
    doc.confirm_close = true;
    start_editor_save(doc, rig.remote, false);
    EXPECT_EQ(rig.apply(EditorSaved{doc.id, EditorSaved::Conflict{}}).notice, std::nullopt);
    EXPECT_TRUE(doc.conflict);
    EXPECT_TRUE(doc.confirm_close);  // the question stays with the conflict bar
    EXPECT_FALSE(doc.pending_text);
    EXPECT_FALSE(doc.saving);

    // The conflict ended the first save, so saving is false again and this one can start.
    start_editor_save(doc, rig.remote, true);
    EXPECT_TRUE(rig.saves.back().force);
    rig.apply(EditorSaved{doc.id, EditorSaved::Failed{"/etc/hosts: permission denied"}});
    EXPECT_EQ(doc.save_error, "/etc/hosts: permission denied");
    // A failure withdraws the question about closing, while the conflict mark stays until a save
    // succeeds.
    EXPECT_FALSE(doc.confirm_close);
    EXPECT_TRUE(doc.conflict);
    EXPECT_TRUE(doc.open);
    EXPECT_EQ(doc.text(), "# 127.0.0.1 localhost\n");

    // Saving and closing: a successful save closes the document.
    doc.confirm_close = true;
    start_editor_save(doc, rig.remote, false);
    EXPECT_FALSE(doc.save_error);
    rig.apply(EditorSaved{doc.id, EditorSaved::Saved{{300, 22}}});
    EXPECT_FALSE(doc.conflict);
    EXPECT_FALSE(doc.open);

    EditorDoc& other = rig.open("/b", "b");
    start_editor_save(other, EditorRemote{}, false);
    // With no connection the error is set at once, and saving stays false because no answer would
    // come to clear it.
    EXPECT_EQ(other.save_error, "No SFTP connection");
    EXPECT_FALSE(other.saving);
}

TEST(EditorDocs, RenamesAndMovesCarryDocumentsAlong) {
    Rig rig;
    rig.open("/srv/app/main.py", "");
    rig.open("/srv/app.py", "");
    rig.open("/srv/app", "");
    // A path matches if it is the moved one or lies below it. /srv/app.py merely begins with the
    // same letters and stays.
    remap_editor_paths(rig.lists(), "/srv/app", "/srv/web");
    EXPECT_EQ(rig.docs[0].path, "/srv/web/main.py");
    EXPECT_EQ(rig.docs[1].path, "/srv/app.py");
    EXPECT_EQ(rig.docs[2].path, "/srv/web");
    start_editor_save(rig.docs[0], rig.remote, false);
    EXPECT_EQ(rig.saves.back().path, "/srv/web/main.py");
}

TEST(EditorDocs, UnsavedChangesMakeTheSessionBusy) {
    Rig rig;
    EXPECT_FALSE(has_unsaved_documents(rig.docs));
    rig.open("/a", "a");
    EXPECT_FALSE(has_unsaved_documents(rig.docs));
    rig.docs[0].editor.buffer.type("b");
    EXPECT_TRUE(has_unsaved_documents(rig.docs));
    // Undo brings back the saved text "a", and with it the clean state: having been edited once
    // does not keep a document dirty.
    rig.docs[0].editor.buffer.undo();
    EXPECT_FALSE(has_unsaved_documents(rig.docs));
}

}  // namespace
}  // namespace skelvane::ui
