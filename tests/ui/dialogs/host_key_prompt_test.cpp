// The connection prompts end to end: a session tab connects to the private
// sshd with an empty known_hosts, and the user answers in the window's
// dialog host, drawn in headless frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/dialogs/dialog_host.hpp"
#include "ui/session/session_rig.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using skelvane::testing::kTestPassword;

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PromptFlow {
    skelvane::testing::SessionRig rig;
    testing::HeadlessUi ui;
    Session session = rig.make_session();
    std::vector<config::HostProfile> saved{session.profile};

    PromptFlow() {
        i18n::set_current_language(i18n::Language::English);
        std::ofstream(rig.harness.known_hosts(), std::ios::trunc);  // the server is unknown
        session.connect(rig.ctx);
    }

    // Applies the session's events and draws a frame of the dialog host,
    // until `done`; `user` acts in between.
    template <class Done, class User>
    bool run(Done done, User user) {
        return skelvane::testing::wait_until([&] {
            while (auto message = rig.events.try_receive())
                if (message->session_id == session.id && message->generation == session.generation)
                    (void)session.handle_event(std::move(message->event), rig.ctx);
            std::vector<PromptTab> tabs{prompt_tab(session)};
            ui.frame([&] { show_prompt_step(tabs, &saved); });
            user();
            return done();
        });
    }
    bool shows_host_key() {
        return run([&] { return ui.find_text("Unknown server").has_value(); }, [] {});
    }
    void click(std::string_view text) {
        const auto found = ui.find_exact(text);
        ASSERT_TRUE(found) << text;
        std::vector<PromptTab> tabs{prompt_tab(session)};
        ui.click(found->centre(), [&] { show_prompt_step(tabs, &saved); });
    }
};

TEST(HostKeyPromptFlow, AnAcceptedKeyLandsInKnownHostsAndThePasswordPromptFollows) {
    PromptFlow flow;
    ASSERT_TRUE(flow.shows_host_key());
    EXPECT_TRUE(flow.ui.find_text(skelvane::testing::Sshd::host() + ":" + std::to_string(flow.rig.sshd.port())));
    flow.click("Trust and connect");

    // The password prompt comes next, in the same dialog.
    ASSERT_TRUE(flow.run([&] { return flow.session.connected(); },
                         [&] {
                             if (flow.session.prompts.empty() || !flow.ui.find_exact("OK")) return;
                             flow.session.prompts.front().answers.at(0) = kTestPassword;
                             flow.click("OK");
                         }));
    const std::string known = file_text(flow.rig.harness.known_hosts());
    EXPECT_NE(known.find(skelvane::testing::Sshd::host()), std::string::npos) << known;
    EXPECT_NE(known.find("ssh-ed25519"), std::string::npos) << known;
}

TEST(HostKeyPromptFlow, ARefusedKeyWritesNothingAndTheSessionFails) {
    PromptFlow flow;
    ASSERT_TRUE(flow.shows_host_key());
    flow.click("Cancel");
    ASSERT_TRUE(flow.run([&] { return std::holds_alternative<connection_state::Failed>(flow.session.state); },
                         [] {}));
    const auto& failed = std::get<connection_state::Failed>(flow.session.state);
    EXPECT_NE(failed.text.find(i18n::tr("Ключ сервера не принят")), std::string::npos) << failed.text;
    EXPECT_EQ(file_text(flow.rig.harness.known_hosts()), "");
}

}  // namespace
}  // namespace skelvane::ui
