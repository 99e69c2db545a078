#include "ui/dialogs/dialog_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "config/labels.hpp"
#include "secrets/memory_store.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

// One window's dialog host drawn frame after frame over a home screen.
struct HostRig {
    testing::HeadlessUi ui;
    DialogHostState state;
    std::vector<config::HostProfile> hosts;
    secrets::MemoryStore secrets;
    session::PromptQueue left;
    session::PromptQueue right;
    bool only_window = true;
    DialogHostResult result;  // the first frame's result with something in it

    HostRig() { i18n::set_current_language(i18n::Language::English); }

    std::function<void()> draw() {
        return [this] {
            DialogHostFrame frame{.window_number = 3,
                                  .only_window = only_window,
                                  .state = &state,
                                  .hosts = &hosts,
                                  .secrets = &secrets,
                                  .tabs = {{&left, "left"}, {&right, "right"}}};
            const DialogHostResult now = show_dialogs(frame);
            if (now.close_session || now.hosts_changed || now.repaint) result = now;
        };
    }
    void frames(int n = 3) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_text(text).has_value(); }
    // Clicks the text drawn exactly so (a button's label).
    void click(std::string_view text) {
        const auto texts = ui.texts();
        const auto found = std::ranges::find(texts, text, &testing::DrawnText::text);
        ASSERT_NE(found, texts.end()) << text;
        ui.click({(found->min.x + found->max.x) / 2, (found->min.y + found->max.y) / 2}, draw());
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
        rig.state.ask_close = true;
        rig.frames();
        EXPECT_TRUE(rig.shows(title));
        EXPECT_TRUE(rig.shows("This window has unfinished file transfers"));
        rig.click("Close");
        EXPECT_FALSE(rig.state.ask_close);
        EXPECT_TRUE(rig.state.close_confirmed);
        EXPECT_TRUE(rig.state.close_requested);
        EXPECT_TRUE(rig.result.repaint) << "the window closes in the next frame";
        EXPECT_FALSE(rig.shows(title));
    }
}

TEST(DialogHost, EscapeAndCancelDeclineTheConfirmations) {
    HostRig rig;
    rig.state.ask_close = true;
    rig.frames();
    rig.escape();
    EXPECT_FALSE(rig.state.ask_close);
    EXPECT_FALSE(rig.state.close_confirmed);

    rig.state.close_session_request = 7;
    rig.frames();
    EXPECT_TRUE(rig.shows("Close session?"));
    rig.click("Cancel");
    EXPECT_FALSE(rig.state.close_session_request);
    EXPECT_FALSE(rig.result.close_session);
}

TEST(DialogHost, AConfirmedSessionCloseIsHandedBack) {
    HostRig rig;
    rig.state.close_session_request = 7;
    rig.frames();
    EXPECT_TRUE(rig.shows("There are unfinished file transfers or unsaved changes in the editor."));
    rig.click("Close");
    EXPECT_EQ(rig.result.close_session, std::optional<std::uint64_t>(7));
    EXPECT_FALSE(rig.state.close_session_request);
}

TEST(DialogHost, DeletingAHostRemovesItOnlyWhenConfirmedAndStillThere) {
    HostRig rig;
    rig.hosts.resize(2);
    rig.hosts[0].name = "web";
    rig.hosts[1].name = "db";
    ASSERT_TRUE(rig.secrets.set(secrets::password_key(rig.hosts[1].id), "pw"));
    const Uuid db = rig.hosts[1].id;

    rig.state.pending_delete = db;
    rig.frames();
    EXPECT_TRUE(rig.shows("Delete host?"));
    EXPECT_TRUE(rig.shows("“db” and the passwords saved for it will be deleted."));
    rig.escape();
    EXPECT_FALSE(rig.state.pending_delete);
    EXPECT_EQ(rig.hosts.size(), 2u) << "Escape keeps the host";

    rig.state.pending_delete = db;
    rig.frames();
    rig.click("Delete");
    EXPECT_FALSE(rig.state.pending_delete);
    ASSERT_EQ(rig.hosts.size(), 1u);
    EXPECT_EQ(rig.hosts[0].name, "web");
    EXPECT_EQ(rig.secrets.get(secrets::password_key(db)).value(), std::nullopt);
    EXPECT_TRUE(rig.result.hosts_changed);

    HostRig gone;
    gone.state.pending_delete = db;
    gone.frames();
    EXPECT_TRUE(gone.shows("“” and the passwords saved for it will be deleted."));
    gone.click("Delete");
    EXPECT_FALSE(gone.state.pending_delete);
    EXPECT_FALSE(gone.result.hosts_changed) << "nothing to save";
}

session::PendingPrompt password_prompt(std::string title) {
    return session::pending_prompt(
        ssh::ConnectPrompt{ssh::SecretPrompt{std::move(title), "Password:",
                                             runtime::make_oneshot<std::optional<ssh::SecretAnswer>>().first, true}},
        false);
}

TEST(DialogHost, TheLeftSessionsPromptComesFirstAndTheNextAppearsOnceItIsAnswered) {
    HostRig rig;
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

TEST(DialogHost, AnAnsweredEntryIsDroppedWithoutBeingShown) {
    HostRig rig;
    rig.left.push_back(password_prompt("Answered"));
    rig.left.front().prompt.reset();
    rig.left.push_back(password_prompt("Waiting"));
    rig.frames(1);
    EXPECT_EQ(rig.left.size(), 1u);
    EXPECT_FALSE(rig.shows("Answered"));
    rig.frames();
    EXPECT_TRUE(rig.shows("Waiting · left"));
}

TEST(DialogHost, LaterStepsAreDrawnOverEarlierOnes) {
    HostRig rig;
    std::vector<std::string> order;
    rig.state.ask_close = true;
    auto draw = [&] {
        DialogHostFrame frame{.window_number = 0,
                              .state = &rig.state,
                              .snippets_manager = [&] { order.push_back("snippets"); },
                              .host_editor = [&] { order.push_back("host"); },
                              .settings_dialog = [&] { order.push_back("settings"); }};
        show_dialogs(frame);
    };
    rig.ui.frame(draw);
    EXPECT_EQ(order, (std::vector<std::string>{"snippets", "host", "settings"}));
}

}  // namespace
}  // namespace skelvane::ui
