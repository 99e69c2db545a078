/*
 * Draws the editor windows in a headless interface and works them as a user would, with clicks,
 * typing and Ctrl+S, then checks the drawn texts, the document list and the recorded saves.
 * Positions come from what a frame has drawn, so a frame has to run before a text or window can be
 * found, and the effect of a click may show one frame later. Answers from the server are applied
 * by hand as events.
 */
#include "ui/editor/editor_windows.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "ui/editor/editor_rig.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using session::events::EditorOpened;
using session::events::EditorSaved;

// The base is constructed before the members, so remote is ready when context takes it. Its
// callbacks hold the rig's address, so a rig must stay where it was created.
struct Rig : testing::EditorRig {
    testing::HeadlessUi ui;
    EditorWindowsContext context{9, "deploy@web-1", {600, 380}, 14.0f, remote};

    std::function<void()> draw() {
        return [this] { show_editor_windows(docs, context); };
    }
    // ImGui builds a window's identity from the part after ### alone, so the title before it can
    // gain the "* " mark without becoming another window. The 9 is the session id from context.
    ImGuiWindow* window_of(const EditorDoc& doc) {
        ImGuiWindow* found = nullptr;
        ui.frame([&] {
            show_editor_windows(docs, context);
            found = ImGui::FindWindowByName(fmt::format("###editor-9-{}", doc.id).c_str());
        });
        return found;
    }
    ImVec2 close_button(const EditorDoc& doc) {
        ImVec2 at;
        ui.frame([&] {
            show_editor_windows(docs, context);
            ImGuiWindow* window = ImGui::FindWindowByName(fmt::format("###editor-9-{}", doc.id).c_str());
            // Aims at the middle of the close button at the right end of the title bar. With a
            // padding of 4 and a bar 20 high, the point lies 12 left of the window's right edge
            // and 10 below its top.
            at = {window->Rect().Max.x - ImGui::GetStyle().FramePadding.x - window->TitleBarHeight() * 0.4f,
                  window->Rect().Min.y + window->TitleBarHeight() * 0.5f};
        });
        return at;
    }
    void click_text(std::string_view text) {
        auto found = ui.find_text(text);
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(found) << text;
        ui.click(ImRect(found->min, found->max).GetCenter(), draw());
    }
    void press_ctrl_s() {
        // Ctrl stays down while S is pressed, and the last frame takes in its release so that
        // later typing is not read as a shortcut.
        ui.key(SDL_SCANCODE_LCTRL, true);
        ui.press(SDL_SCANCODE_S, draw());
        ui.key(SDL_SCANCODE_LCTRL, false);
        ui.frame(draw());
    }
};

TEST(EditorWindows, TitleMarksUnsavedChangesAndCtrlSSavesOnlyTheFocusedDocument) {
    Rig rig;
    rig.open("/srv/a.txt", "alpha\n");
    rig.open("/srv/b.txt", "beta\n");
    rig.ui.frames(2, rig.draw());
    EXPECT_TRUE(rig.ui.find_text("a.txt — deploy@web-1"));
    EXPECT_TRUE(rig.ui.find_text("b.txt — deploy@web-1"));

    // Focus the second window's text and type.
    ImGuiWindow* second = rig.window_of(rig.docs[1]);
    // The centre lies below the short text, which puts the caret at its end: the x typed next
    // gives "beta\nx".
    rig.ui.click(second->Rect().GetCenter(), rig.draw());
    rig.ui.text("x");
    rig.ui.frames(2, rig.draw());
    EXPECT_TRUE(rig.docs[1].dirty());
    EXPECT_TRUE(rig.ui.find_text("* b.txt — deploy@web-1"));
    EXPECT_FALSE(rig.ui.find_text("* a.txt"));

    rig.press_ctrl_s();
    ASSERT_EQ(rig.saves.size(), 1u);
    EXPECT_EQ(rig.saves[0].id, rig.docs[1].id);
    EXPECT_EQ(rig.saves[0].text, "beta\nx");
    // While it runs, Ctrl+S does nothing more.
    rig.press_ctrl_s();
    EXPECT_EQ(rig.saves.size(), 1u);
    rig.apply(EditorSaved{rig.docs[1].id, EditorSaved::Saved{{2, 6}}});
    rig.ui.frames(2, rig.draw());
    EXPECT_FALSE(rig.ui.find_text("* b.txt"));
}

TEST(EditorWindows, ClosingADirtyDocumentAsksAndAReloadDiscardsItsChanges) {
    Rig rig;
    // The returned reference is used within this statement, before the next open can move the
    // documents.
    rig.open("/srv/notes.txt", "n").editor.buffer.type("changed ");
    rig.open("/srv/clean.txt", "c");  // on top of the other
    rig.ui.frames(2, rig.draw());

    rig.ui.click(rig.close_button(rig.docs[1]), rig.draw());
    ASSERT_EQ(rig.docs.size(), 1u);  // clean: gone at once
    EXPECT_EQ(rig.docs[0].path, "/srv/notes.txt");
    rig.ui.frames(2, rig.draw());
    // The dirty document stays in the list and only raises its question, which the next frame
    // draws.
    rig.ui.click(rig.close_button(rig.docs[0]), rig.draw());
    ASSERT_EQ(rig.docs.size(), 1u);
    EXPECT_TRUE(rig.docs[0].confirm_close);
    rig.ui.frame(rig.draw());
    EXPECT_TRUE(rig.ui.find_text("There are unsaved changes."));
    rig.click_text("Cancel");
    EXPECT_FALSE(rig.docs[0].confirm_close);

    // Reload removes the document at once and asks for its path again; the text returns as a new
    // document when the load is answered.
    rig.click_text("Reload");
    EXPECT_TRUE(rig.docs.empty());
    EXPECT_EQ(rig.loads, (std::vector<std::string>{"/srv/notes.txt"}));
}

TEST(EditorWindows, TheConflictBarOverwritesOnRequestAndErrorsShowInTheWindow) {
    Rig rig;
    EditorDoc& doc = rig.open("/etc/motd", "hello");
    doc.editor.buffer.type("! ");
    start_editor_save(doc, rig.context.remote, false);
    rig.apply(EditorSaved{doc.id, EditorSaved::Conflict{}});
    rig.ui.frames(2, rig.draw());
    EXPECT_TRUE(rig.ui.find_text("The file was changed on the server after it was opened."));
    rig.click_text("Overwrite");
    // The first save is the refused one above, the second comes from the button.
    ASSERT_EQ(rig.saves.size(), 2u);
    EXPECT_TRUE(rig.saves[1].force);

    rig.apply(EditorSaved{doc.id, EditorSaved::Failed{"disk full"}});
    rig.ui.frames(2, rig.draw());
    EXPECT_TRUE(rig.ui.find_text("Save error: disk full"));
    // The failed overwrite left the conflict standing. Cancel takes the conflict away and keeps
    // the edited text.
    rig.click_text("Cancel");
    EXPECT_FALSE(rig.docs[0].conflict);
    EXPECT_EQ(rig.docs[0].text(), "! hello");
}

TEST(EditorWindows, SessionsKeepSeparateWindowsForTheSamePath) {
    Rig rig;
    rig.open("/etc/hosts", "one");
    // Each rig counts its own ids, so both documents have id 1. The session ids alone keep their
    // windows apart: editor-9-1 and editor-10-1.
    testing::EditorRig other;
    other.open("/etc/hosts", "two");
    EditorWindowsContext second = rig.context;
    second.session_id = 10;
    second.host = "root@db";
    rig.ui.frames(2, [&] {
        show_editor_windows(rig.docs, rig.context);
        show_editor_windows(other.docs, second);
    });
    EXPECT_TRUE(rig.ui.find_text("hosts — deploy@web-1"));
    EXPECT_TRUE(rig.ui.find_text("hosts — root@db"));
}

}  // namespace
}  // namespace skelvane::ui
