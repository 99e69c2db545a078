/*
 * Checks which connection prompts may offer to remember a secret. The function under test edits a
 * pending prompt in place, given the saved hosts and the id being connected: for an unknown id it
 * withdraws both the offer and the choice already made.
 */
#include "ui/home/saved_host_prompt.hpp"

#include <gtest/gtest.h>

namespace skelvane::ui::home {
namespace {

session::PendingPrompt secret_entry(bool remember) {
    ssh::SecretPrompt prompt;
    prompt.title = "Пароль";
    return session::pending_prompt(ssh::ConnectPrompt{std::move(prompt)}, remember);
}

// The entry must still hold a secret prompt; std::get throws on another kind.
const ssh::SecretPrompt& secret_of(const session::PendingPrompt& entry) {
    return std::get<ssh::SecretPrompt>(entry.prompt->question);
}

TEST(SavedHostPrompt, OnlyASavedHostIsOfferedToRememberItsSecret) {
    config::HostProfile saved;
    saved.remember_secret = true;
    const std::vector<config::HostProfile> hosts{saved};

    session::PendingPrompt kept = secret_entry(true);
    limit_remember_to_saved_hosts(kept, hosts, saved.id);
    EXPECT_TRUE(secret_of(kept).offer_remember);
    EXPECT_TRUE(kept.remember);

    // A quick connection: a fresh id that no saved host has.
    session::PendingPrompt quick = secret_entry(true);
    limit_remember_to_saved_hosts(quick, hosts, config::HostProfile{}.id);
    EXPECT_FALSE(secret_of(quick).offer_remember);
    EXPECT_FALSE(quick.remember);

    // Neither a host key question nor an entry without a prompt is touched, even though the host
    // list passed is empty.
    session::PendingPrompt host_key = session::pending_prompt(ssh::ConnectPrompt{ssh::HostKeyPrompt{}}, true);
    limit_remember_to_saved_hosts(host_key, {}, saved.id);
    EXPECT_TRUE(host_key.remember);
    session::PendingPrompt answered = secret_entry(true);
    answered.prompt.reset();
    limit_remember_to_saved_hosts(answered, {}, saved.id);
    EXPECT_TRUE(answered.remember);
}

}  // namespace
}  // namespace skelvane::ui::home
