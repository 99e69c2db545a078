// Against the private sshd: a quick connection as the home screen starts it
// (the password is asked without the keyring box, since nothing could read a
// secret kept for an unsaved host) and a snippet sent to its session runs in
// the shell; a snippet sent to all reaches the connected sessions of every
// window.
#include <gtest/gtest.h>

#include "config/host_address.hpp"
#include "secrets/secret_store.hpp"
#include "ui/app/app_frame.hpp"
#include "ui/app/session_tabs.hpp"
#include "ui/app/test_app.hpp"
#include "ui/home/saved_host_prompt.hpp"
#include "ui/session/session_rig.hpp"
#include "ui/snippets/snippet_picker.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using skelvane::testing::kTestPassword;

TEST(QuickConnectFlow, PasswordWithoutKeyringBoxThenASnippetRunsInTheShell) {
    skelvane::testing::SessionRig rig;
    // Typed with spaces around it, the address in brackets.
    const auto typed =
        config::parse_quick_connect(" " + std::string(skelvane::testing::kTestUser) + "@[" +
                                    skelvane::testing::Sshd::host() + "]:" + std::to_string(rig.sshd.port()) + " ");
    ASSERT_TRUE(typed);
    Session s(1, config::quick_connect_profile(*typed), ViewMode::Terminal, rig.ctx.settings);
    const std::vector<config::HostProfile> saved;  // the quick connection is not among them

    int secret_prompts = 0;
    bool box_offered = true;
    s.connect(rig.ctx);
    ASSERT_TRUE(skelvane::testing::wait_until([&] {
        while (auto message = rig.events.try_receive())
            if (message->generation == s.generation) (void)s.handle_event(std::move(message->event), rig.ctx);
        for (auto& entry : s.prompts) {
            home::limit_remember_to_saved_hosts(entry, saved, s.profile.id);
            if (auto* secret = std::get_if<ssh::SecretPrompt>(&entry.prompt->question)) {
                ++secret_prompts;
                box_offered = secret->offer_remember || entry.remember;
            }
            for (auto& answer : entry.answers) answer = kTestPassword;
            session::answer_prompt(entry, session::PromptDecision::Accept);
        }
        s.prompts.clear();
        s.feed_output(rig.ctx);
        return s.connected() && s.shell_open;
    }));
    EXPECT_EQ(secret_prompts, 1);
    EXPECT_FALSE(box_offered);
    EXPECT_EQ(rig.ctx.secrets->get(secrets::password_key(s.profile.id)).value(), std::nullopt);

    s.send_input(snippets::snippet_input_bytes("echo $((6*7))x", true));
    EXPECT_TRUE(rig.wait_for_text(s, "42x"));
}

}  // namespace
}  // namespace skelvane::ui

namespace skelvane::ui::app {
namespace {

using skelvane::testing::EngineHarness;
using skelvane::testing::SessionRig;

// Three sessions on the private sshd, two windows: a snippet sent to all
// reaches the connected session of the other window and not a disconnected
// one.
TEST(SnippetToAll, ReachesConnectedSessionsOfEveryWindowOnly) {
    skelvane::testing::Sshd sshd;
    EngineHarness harness;
    harness.trust(sshd);
    skelvane::testing::TempDir dir;
    testing::Wakes wakes;
    std::unique_ptr<AppState> state = testing::make_state(testing::test_services(dir.path(), wakes));
    state->session_ctx.known_hosts = harness.known_hosts();
    state->session_ctx.settings.keepalive_secs = 0;
    config::HostProfile profile = EngineHarness::profile_for(sshd);
    profile.remember_secret = true;
    ASSERT_TRUE(state->session_ctx.secrets->set(secrets::password_key(profile.id),
                                                std::string(skelvane::testing::kTestPassword)));

    auto connected_session = [&](std::uint64_t id) {
        Session s(id, profile, ViewMode::Terminal, state->settings);
        s.connect(state->session_ctx);
        return s;
    };
    add_session_tab(state->windows[0], connected_session(1));
    add_session_tab(state->windows[0], connected_session(2));
    state->window_requests.emplace_back(requests::NewWindow{.session = connected_session(3), .position = {}});
    manage_windows(*state, 0);
    ASSERT_EQ(state->windows.size(), 2u);
    Session& target = state->windows[0].tabs[0];
    Session& closed = state->windows[0].tabs[1];
    Session& other = state->windows[1].tabs[0];

    ui::testing::HeadlessUi ui;
    auto pump = [&] {
        ui.frame([&] {
            process_events(*state, *ImGui::GetCurrentContext());
            for (AppWindow& window : state->windows)
                for (Session& s : window.tabs) s.feed_output(state->session_ctx);
        });
    };
    ASSERT_TRUE(skelvane::testing::wait_until([&] {
        pump();
        return target.shell_open && closed.shell_open && other.shell_open;
    }));
    closed.close(state->session_ctx);
    closed.state = connection_state::Disconnected{"off"};

    state->window_requests.emplace_back(requests::SendText{
        .bytes = snippets::snippet_input_bytes("echo $((6*7))x", true), .target = target.id, .to_all = true});
    manage_windows(*state, 0);
    ASSERT_TRUE(skelvane::testing::wait_until([&] {
        pump();
        return SessionRig::text(target).find("42x") != std::string::npos &&
               SessionRig::text(other).find("42x") != std::string::npos;
    }));
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_EQ(SessionRig::text(closed).find("42x"), std::string::npos);
}

}  // namespace
}  // namespace skelvane::ui::app
