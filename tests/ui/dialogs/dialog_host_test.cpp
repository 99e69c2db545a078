/*
 * Draws a window's dialogs in headless frames and checks what the answers to them change. HostRig
 * holds the fields of one window and of the application; each frame passes pointers to them to
 * show_dialogs, which edits them in place, and what it returns is merged into `result`. A test
 * sets the field that calls for a dialog, draws some frames, clicks a button or presses Escape,
 * and then reads the fields and `result`. The frames belong to window 3, so the snippets and
 * settings dialogs appear only while their owner field is 3.
 */
#include "ui/dialogs/dialog_host.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "config/config_files.hpp"
#include "secrets/memory_store.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

// The fields of a window record and of the application state that the
// dialog host works on, drawn frame after frame in window 3.
struct HostRig {
    testing::HeadlessUi ui;
    // The window's.
    std::optional<home::HostDialog> host_dialog;
    std::optional<Uuid> pending_delete;
    std::optional<std::uint64_t> close_session_request;
    // Setting this alone opens the close question. Confirming clears it and sets both flags below;
    // declining clears it and leaves close_confirmed unset.
    bool ask_close = false;
    bool close_confirmed = false;
    bool close_requested = false;
    // The prompts of two session tabs. Their place in the frame's tab list decides which is asked
    // first, not the time a prompt was queued.
    session::PromptQueue left;
    session::PromptQueue right;
    // These default ids match no entry in `hosts`, so both sessions count as unsaved until a test
    // puts a host's id here.
    std::vector<Uuid> tab_hosts{Uuid{}, Uuid{}};
    bool only_window = true;
    // The application's.
    std::vector<config::HostProfile> hosts;
    secrets::MemoryStore secrets;
    std::vector<config::Snippet> snippets;
    std::optional<snippets::SnippetsEdit> snippets_edit;
    std::uint64_t snippets_owner = 3;
    config::Settings settings;
    std::optional<config::Settings> settings_edit;
    std::uint64_t settings_owner = 3;
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share the path, so the constructor and destructor both clear it.
    std::filesystem::path config_folder =
        std::filesystem::temp_directory_path() / ("skelvane-dialogs-" + std::to_string(::getpid()));

    // Everything the frames handed back, merged.
    DialogHostResult result;

    HostRig() {
        // The tests look for the drawn English words, and the language is a setting shared by the
        // whole process, so each rig sets it again.
        i18n::set_current_language(i18n::Language::English);
        std::filesystem::remove_all(config_folder);
    }
    // Removes whatever config_folder names at that moment. A test that changes the path has to put
    // it back before the rig goes.
    ~HostRig() { std::filesystem::remove_all(config_folder); }

    // The returned function holds a pointer to the rig and builds the frame anew on each call.
    // Fields changed between two frames are therefore seen by the next one, but the rig must
    // outlive the function.
    std::function<void()> draw() {
        return [this] {
            DialogHostFrame frame{
                .window_number = 3,
                .only_window = only_window,
                .window = {&host_dialog, &pending_delete, &close_session_request, &ask_close, &close_confirmed,
                           &close_requested},
                .shared = {&hosts, &secrets, &snippets, &snippets_edit, snippets_owner, &settings, &settings_edit,
                           settings_owner, "en_US", config_folder},
                .tabs = {{&left, "left", tab_hosts[0]}, {&right, "right", tab_hosts[1]}}};
            DialogHostResult now = show_dialogs(frame);
            // An answer is handed back in one frame, and further frames follow it. Optional values
            // are therefore overwritten only by a new value, flags are or-ed and notices appended;
            // plain assignment would lose the answer.
            if (now.close_session) result.close_session = now.close_session;
            if (now.saved_host) result.saved_host = now.saved_host;
            result.hosts_changed |= now.hosts_changed;
            result.settings_saved |= now.settings_saved;
            if (now.scrollback) result.scrollback = now.scrollback;
            for (auto& notice : now.notices) result.notices.push_back(std::move(notice));
            result.repaint |= now.repaint;
        };
    }
    void frames(int n = 3) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_text(text).has_value(); }
    // Clicks the text drawn exactly so (a button's label).
    void click(std::string_view text) {
        // The whole text has to match: a search for part of a text could find the title "Close
        // window?" instead of the button "Close".
        const auto found = ui.find_exact(text);
        // A failed assertion leaves only this helper, not the test that called it, so later checks
        // in the test may fail as well.
        ASSERT_TRUE(found) << text;
        ui.click(found->centre(), draw());
        // One more frame, so that shows() looks at the dialogs as they are after the click has
        // been handled.
        frames(1);
    }
    void escape() {
        ui.press(SDL_SCANCODE_ESCAPE, draw());
        frames(1);
    }
};

TEST(DialogHost, TheCloseWindowQuestionNamesTheProgramOnlyForTheLastWindow) {
    for (const auto& [only, title] : {std::pair{true, "Quit Skelvane?"}, std::pair{false, "Close window?"}}) {
        HostRig rig;
        rig.only_window = only;
        rig.ask_close = true;
        rig.frames();
        EXPECT_TRUE(rig.shows(title));
        EXPECT_TRUE(rig.shows("This window has unfinished file transfers"));
        rig.click("Close");
        EXPECT_FALSE(rig.ask_close);
        EXPECT_TRUE(rig.close_confirmed);
        EXPECT_TRUE(rig.close_requested);
        EXPECT_TRUE(rig.result.repaint) << "the window closes in the next frame";
        EXPECT_FALSE(rig.shows(title));
    }
}

TEST(DialogHost, EscapeAndCancelDeclineTheConfirmations) {
    HostRig rig;
    rig.ask_close = true;
    rig.frames();
    rig.escape();
    EXPECT_FALSE(rig.ask_close);
    EXPECT_FALSE(rig.close_confirmed);

    // The same rig goes on to the session question; 7 is just an id to recognise. Cancel empties
    // the request, and no id reaches the result.
    rig.close_session_request = 7;
    rig.frames();
    EXPECT_TRUE(rig.shows("Close session?"));
    rig.click("Cancel");
    EXPECT_FALSE(rig.close_session_request);
    EXPECT_FALSE(rig.result.close_session);
}

TEST(DialogHost, AConfirmedSessionCloseIsHandedBack) {
    HostRig rig;
    rig.close_session_request = 7;
    rig.frames();
    EXPECT_TRUE(rig.shows("There are unfinished file transfers or unsaved changes in the editor."));
    rig.click("Close");
    // The id moves from the request field to the result. The dialog host itself closes no session.
    EXPECT_EQ(rig.result.close_session, std::optional<std::uint64_t>(7));
    EXPECT_FALSE(rig.close_session_request);
}

TEST(DialogHost, DeletingAHostRemovesItOnlyWhenConfirmedAndStillThere) {
    HostRig rig;
    // Default-made profiles have different ids, which is why deleting "db" below leaves "web" in
    // the list.
    rig.hosts.resize(2);
    rig.hosts[0].name = "web";
    rig.hosts[1].name = "db";
    // A copy, because the entry it comes from is about to be deleted and the id is needed again
    // afterwards.
    const Uuid db = rig.hosts[1].id;

    rig.pending_delete = db;
    rig.frames();
    rig.escape();
    EXPECT_FALSE(rig.pending_delete);
    EXPECT_EQ(rig.hosts.size(), 2u) << "Escape keeps the host";

    rig.pending_delete = db;
    rig.frames();
    rig.click("Delete");
    EXPECT_FALSE(rig.pending_delete);
    ASSERT_EQ(rig.hosts.size(), 1u);
    EXPECT_EQ(rig.hosts[0].name, "web");
    EXPECT_TRUE(rig.result.hosts_changed);

    // This rig has no hosts, as if the host had been removed elsewhere while the question was
    // open. Confirming still closes the question but reports no change.
    HostRig gone;
    gone.pending_delete = db;
    gone.frames();
    gone.click("Delete");
    EXPECT_FALSE(gone.pending_delete);
    EXPECT_FALSE(gone.result.hosts_changed) << "nothing to save";
}

TEST(DialogHost, ASavedHostIsAppendedAndHandedBackForItsSessions) {
    HostRig rig;
    rig.hosts.resize(1);
    config::HostProfile fresh;
    fresh.host = "db.example";
    fresh.username = "root";
    // The flag says that the profile is new, which gives the title "New server". The editor keeps
    // the profile's id, so an id not yet in the list is appended, here as the second entry.
    rig.host_dialog = home::open_host_editor(fresh, true);
    rig.frames();
    EXPECT_TRUE(rig.shows("New server"));
    rig.click("Save");
    EXPECT_FALSE(rig.host_dialog) << "the editor closes";
    ASSERT_EQ(rig.hosts.size(), 2u);
    EXPECT_EQ(rig.hosts[1].id, fresh.id);
    ASSERT_TRUE(rig.result.saved_host);
    EXPECT_EQ(rig.result.saved_host->host, "db.example");
    EXPECT_TRUE(rig.result.hosts_changed);

    // The result is merged over all frames, so without this reset hosts_changed would still be
    // true from the save above.
    rig.result = {};
    rig.host_dialog = home::open_host_editor(rig.hosts[0], false);
    rig.frames();
    rig.escape();
    EXPECT_FALSE(rig.host_dialog) << "Escape cancels the editor";
    EXPECT_FALSE(rig.result.hosts_changed);
}

TEST(DialogHost, TheSnippetsManagerShowsOnlyInItsOwnerWindowAndSavesTheListAsItIs) {
    HostRig rig;
    // With another owner the manager stays hidden, yet the edited list is kept: it shows as soon
    // as the owner becomes 3, without being set again.
    rig.snippets_owner = 4;
    std::vector<config::Snippet> empty(2);
    for (auto& snippet : empty) snippet.name = snippet.command = "";
    rig.snippets_edit = snippets::SnippetsEdit{empty, std::nullopt};
    rig.frames();
    EXPECT_FALSE(rig.shows("Snippets"));

    rig.snippets_owner = 3;
    rig.frames();
    EXPECT_TRUE(rig.shows("Snippets"));
    rig.click("Save");
    EXPECT_FALSE(rig.snippets_edit);
    EXPECT_EQ(rig.snippets, empty);
    EXPECT_TRUE(rig.result.notices.empty());
    // Reads the list back from the disk, since the check on rig.snippets covers only the copy in
    // memory.
    EXPECT_EQ(config::load_snippets(rig.config_folder).value, empty) << "two empty snippets are written as they are";
}

TEST(DialogHost, AFailedSnippetsSaveKeepsTheNewListAndBecomesANotice) {
    HostRig rig;
    std::filesystem::create_directories(rig.config_folder.parent_path());
    { std::ofstream(rig.config_folder) << "a file where the folder should be"; }
    // The folder now lies below a regular file, so it cannot be created whatever the user's
    // permissions are.
    rig.config_folder /= "inner";
    std::vector<config::Snippet> list(1);
    rig.snippets_edit = snippets::SnippetsEdit{list, std::nullopt};
    rig.frames();
    rig.click("Save");
    // The failed write does not undo the edit: the list in memory is already the new one.
    EXPECT_EQ(rig.snippets, list);
    ASSERT_EQ(rig.result.notices.size(), 1u);
    EXPECT_TRUE(rig.result.notices[0].error);
    EXPECT_TRUE(rig.result.notices[0].message.starts_with("Could not save snippets: "))
        << rig.result.notices[0].message;
    // Back to the file itself, so that the rig's destructor removes it.
    rig.config_folder = rig.config_folder.parent_path();
}

TEST(DialogHost, SavedSettingsAreSanitizedAndANewHistoryLengthReported) {
    HostRig rig;
    rig.settings_owner = 4;
    rig.settings_edit = rig.settings;
    // Far above the accepted range, so saving cuts it to 200000. That differs from the length in
    // use before, and the new length is therefore also handed back.
    rig.settings_edit->scrollback_lines = 900000;
    rig.frames();
    EXPECT_FALSE(rig.shows("Save")) << "another window owns the dialog";

    rig.settings_owner = 3;
    rig.frames();
    rig.click("Save");
    EXPECT_FALSE(rig.settings_edit);
    EXPECT_EQ(rig.settings.scrollback_lines, 200000u);
    EXPECT_EQ(rig.result.scrollback, std::optional<std::uint64_t>(200000));
    EXPECT_TRUE(rig.result.settings_saved);

    // Cleared so that settings_saved from the save above does not hide a wrong save on Escape.
    rig.result = {};
    rig.settings_edit = rig.settings;
    rig.settings_edit->theme = "Velmor Light";
    rig.frames();
    rig.escape();
    EXPECT_FALSE(rig.settings_edit);
    EXPECT_EQ(rig.settings.theme, config::Settings{}.theme) << "Escape cancels";
    EXPECT_FALSE(rig.result.settings_saved);
}

// A password prompt whose answer nobody waits for: only the first half of the channel is kept, and
// the other is dropped at once. The tests look at the queue and the drawn dialog, not at the
// delivered answer.
session::PendingPrompt password_prompt(std::string title) {
    return session::pending_prompt(
        ssh::ConnectPrompt{ssh::SecretPrompt{std::move(title), "Password:",
                                             runtime::make_oneshot<std::optional<ssh::SecretAnswer>>().first, true}},
        true);
}

TEST(DialogHost, TheLeftSessionsPromptComesFirstAndTheNextAppearsOnceItIsAnswered) {
    HostRig rig;
    // The right prompt is queued first on purpose. The left one is still shown first, because its
    // tab comes first in the frame.
    rig.right.push_back(password_prompt("Right password"));
    rig.left.push_back(password_prompt("Left password"));
    rig.frames();
    EXPECT_TRUE(rig.shows("Left password · left"));
    EXPECT_FALSE(rig.shows("Right password"));
    rig.click("OK");
    EXPECT_TRUE(rig.left.empty());
    rig.frames();
    EXPECT_TRUE(rig.shows("Right password · right"));
    rig.click("Cancel");
    EXPECT_TRUE(rig.right.empty());
}

TEST(DialogHost, APasswordPromptOffersToRememberOnlyForASavedHost) {
    HostRig rig;
    rig.hosts.resize(1);
    // Only the right tab now belongs to a saved host. The left prompt gets no keychain option, and
    // its remember flag is off as well, not merely hidden.
    rig.tab_hosts[1] = rig.hosts[0].id;
    rig.left.push_back(password_prompt("Quick"));
    rig.right.push_back(password_prompt("Saved"));
    rig.frames();
    EXPECT_FALSE(rig.shows("Save in the system keychain"));
    EXPECT_FALSE(rig.left.front().remember);
    rig.click("OK");
    rig.frames();
    EXPECT_TRUE(rig.shows("Saved · right"));
    EXPECT_TRUE(rig.shows("Save in the system keychain"));
}

TEST(DialogHost, AnAnsweredEntryIsDroppedWithoutBeingShown) {
    HostRig rig;
    rig.left.push_back(password_prompt("Answered"));
    // An entry without its prompt counts as answered. The single frame below drops it without
    // drawing it, and the frames after that show the next entry.
    rig.left.front().prompt.reset();
    rig.left.push_back(password_prompt("Waiting"));
    rig.frames(1);
    EXPECT_EQ(rig.left.size(), 1u);
    EXPECT_FALSE(rig.shows("Answered"));
    rig.frames();
    EXPECT_TRUE(rig.shows("Waiting · left"));
}

TEST(DialogHost, ThePromptIsTheTopMostDialog) {
    HostRig rig;
    // Both dialogs are open at once. The click on "OK" must answer the prompt and leave the
    // question under it open.
    rig.ask_close = true;
    rig.left.push_back(password_prompt("Password"));
    rig.frames();
    rig.click("OK");
    EXPECT_TRUE(rig.left.empty()) << "the prompt took the click";
    EXPECT_TRUE(rig.ask_close) << "the confirmation under it did not";
}

}  // namespace
}  // namespace skelvane::ui
