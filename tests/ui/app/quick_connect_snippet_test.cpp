// A quick connection as the home screen starts it, against the private sshd:
// the password is asked without the keyring box (nothing could read a secret
// kept for an unsaved host), and a snippet sent to the session runs in its
// shell.
#include <gtest/gtest.h>

#include "config/host_address.hpp"
#include "secrets/secret_store.hpp"
#include "ui/home/saved_host_prompt.hpp"
#include "ui/session/session_rig.hpp"
#include "ui/snippets/snippet_picker.hpp"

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
