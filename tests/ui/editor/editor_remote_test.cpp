// A remote file edited end to end: loaded from a real SFTP server into a
// document, changed, saved through the window's shortcut, and the server's
// bytes compared; a change on the server brings the conflict instead.
#include "ui/editor/editor_remote.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"
#include "ui/editor/editor_rig.hpp"
#include "ui/editor/editor_windows.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using namespace std::chrono_literals;

class RemoteEditing : public skelvane::testing::SftpPeerTest {
protected:
    // The application's frame: applies what the tasks sent.
    void apply_next() {
        auto message = app.next_message(60s);
        ASSERT_TRUE(message);
        last = editors.apply(message->event);
    }
    EditorWindowsContext windows() {
        return {1,
                "tester@localhost",
                {600, 380},
                14.0f,
                editor_remote(peer.harness.runtime().executor(), app.sink(), client)};
    }

    skelvane::testing::AppEvents app;
    testing::EditorRig editors;
    EditEventResult last;
};

TEST_F(RemoteEditing, TypedTextReachesTheServerAndAServerChangeBringsTheConflict) {
    peer.put("conf/app.ini", "[main]\nport = 80\n");
    open_in_editor(editors.docs, peer.remote("conf/app.ini"), windows().remote);
    apply_next();
    ASSERT_EQ(editors.docs.size(), 1u) << (last.notice ? last.notice->text : "");
    EditorDoc& doc = editors.docs[0];
    EXPECT_EQ(doc.language(), "ini");

    testing::HeadlessUi ui;
    auto draw = [&] { show_editor_windows(editors.docs, windows()); };
    ui.frames(2, draw);
    ui.click({600, 380}, draw);  // into the text, below its end
    ui.text("debug = 1");
    ui.frame(draw);
    ui.key(SDL_SCANCODE_LCTRL, true);
    ui.press(SDL_SCANCODE_S, draw);
    ui.key(SDL_SCANCODE_LCTRL, false);
    ASSERT_TRUE(doc.saving);
    ui.text(" # typed while saving");  // stays unsaved
    ui.frame(draw);
    apply_next();
    EXPECT_EQ(last.notice, (session::Notice{"app.ini saved", false}));
    EXPECT_EQ(peer.content("conf/app.ini"), "[main]\nport = 80\ndebug = 1");
    EXPECT_TRUE(doc.dirty());
    ui.frame(draw);
    EXPECT_TRUE(ui.find_text("* app.ini — tester@localhost"));

    // Someone else changes the file: the next save is refused, then forced.
    peer.put("conf/app.ini", "[main]\nport = 443\n# theirs, longer\n");
    start_editor_save(doc, windows().remote, false);
    apply_next();
    EXPECT_TRUE(doc.conflict);
    EXPECT_EQ(peer.content("conf/app.ini"), "[main]\nport = 443\n# theirs, longer\n");
    start_editor_save(doc, windows().remote, true);
    apply_next();
    EXPECT_FALSE(doc.conflict);
    EXPECT_FALSE(doc.dirty());
    EXPECT_EQ(peer.content("conf/app.ini"), doc.text());
}

}  // namespace
}  // namespace skelvane::ui
