/*
 * Checks what the home screen does with saved hosts: planning a card click, saving the editor's
 * result, and deleting a host behind a confirmation. Planning turns a constant host list, an
 * action and an id into a variant, so its test needs no window or store. Saving and deleting
 * change both the host vector and a keyring store, which runs here against a secret service
 * fixture created before it. The confirmation is drawn in a headless window, where keys and clicks
 * produce decisions that the test collects.
 */
#include "ui/home/host_actions.hpp"

#include <gtest/gtest.h>

#include "fixtures/secret_service.hpp"
#include "secrets/keyring_store.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::home {
namespace {

using config::AuthMethod;
using config::HostProfile;

HostProfile host(std::string name, std::string address) {
    HostProfile h;
    h.name = std::move(name);
    h.host = std::move(address);
    h.username = "root";
    return h;
}

// Unwraps two layers: the outer result says whether the read worked, the inner optional whether
// the key exists. A failed read is reported with its key and then looks like a missing one, so the
// test runs on instead of dereferencing an error.
std::optional<std::string> stored(secrets::SecretStore& store, const std::string& key) {
    auto value = store.get(key);
    EXPECT_TRUE(value) << key;
    return value ? *value : std::nullopt;
}

TEST(HostActions, CardActionsStartOpenOrAskAndIgnoreVanishedHosts) {
    // The empty name, the port other than 22 and the forward all matter below: the first two shape
    // the duplicate's name, the third must survive the copy.
    HostProfile saved = host("", "db.local");
    saved.port = 2200;
    saved.remember_secret = true;
    saved.forwards.emplace_back();
    const std::vector<HostProfile> hosts{host("a", "a"), saved};

    auto connect = plan_card_action(hosts, {HostCardAction::OpenFiles, saved.id});
    ASSERT_TRUE(std::holds_alternative<StartSession>(connect));
    EXPECT_EQ(std::get<StartSession>(connect).profile, saved);
    EXPECT_EQ(std::get<StartSession>(connect).view, StartSession::View::Files);

    auto edit = plan_card_action(hosts, {HostCardAction::Edit, saved.id});
    ASSERT_TRUE(std::holds_alternative<OpenHostEditor>(edit));
    EXPECT_FALSE(std::get<OpenHostEditor>(edit).dialog.is_new);
    EXPECT_EQ(std::get<OpenHostEditor>(edit).dialog.profile, saved);

    auto duplicate = plan_card_action(hosts, {HostCardAction::Duplicate, saved.id});
    ASSERT_TRUE(std::holds_alternative<OpenHostEditor>(duplicate));
    const HostDialog& copy = std::get<OpenHostEditor>(duplicate).dialog;
    EXPECT_TRUE(copy.is_new);
    EXPECT_NE(copy.profile.id, saved.id);
    EXPECT_EQ(copy.profile.name, "root@db.local:2200 (копия)");
    EXPECT_FALSE(copy.profile.remember_secret);
    EXPECT_EQ(copy.profile.forwards, saved.forwards);
    EXPECT_EQ(duplicate_host(copy.profile).name, "root@db.local:2200 (копия) (копия)");

    auto remove = plan_card_action(hosts, {HostCardAction::Delete, saved.id});
    ASSERT_TRUE(std::holds_alternative<ConfirmDelete>(remove));
    EXPECT_EQ(std::get<ConfirmDelete>(remove).host, saved.id);

    // An id that no host has gives monostate instead of a failure, as when a host was removed
    // while its card was still on screen.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plan_card_action(hosts, {HostCardAction::Connect, Uuid{}})));
}

TEST(HostActions, EveryHostSavePathOnTheSecretService) {
    skelvane::testing::SecretServiceFixture secret_service;
    secrets::KeyringStore store;
    std::vector<HostProfile> hosts{host("a", "a"), host("b", "b")};
    const Uuid b = hosts[1].id;
    // Both keys come from the id, not from the name or address, so they stay valid through the
    // renames below.
    const std::string password = secrets::password_key(b);
    const std::string passphrase = secrets::passphrase_key(b);

    // An edited host keeps its place; an agent host stores its password.
    HostProfile edited = hosts[1];
    edited.name = "b2";
    edited.auth = AuthMethod::Agent;
    edited.remember_secret = true;
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::set("s3cret"), edited}).empty());
    EXPECT_EQ(hosts[1].name, "b2");
    EXPECT_EQ(stored(store, password), "s3cret");

    // Keep touches nothing; a key host's Set goes to the pass-phrase key.
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::keep(), edited}).empty());
    EXPECT_EQ(stored(store, password), "s3cret");
    // Changing the method moves later actions to the other key but leaves the old method's secret
    // in place, so the password is still there for the step that must clear both.
    edited.auth = AuthMethod::PublicKey;
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::set("phrase"), edited}).empty());
    EXPECT_EQ(stored(store, passphrase), "phrase");
    EXPECT_EQ(stored(store, password), "s3cret");
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::remove(), edited}).empty());
    EXPECT_EQ(stored(store, passphrase), std::nullopt);

    // Nothing to remember: both keys go, whatever the action says.
    ASSERT_TRUE(store.set(passphrase, "again"));
    edited.remember_secret = false;
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::set("ignored"), edited}).empty());
    EXPECT_EQ(stored(store, password), std::nullopt);
    EXPECT_EQ(stored(store, passphrase), std::nullopt);

    // A duplicate has a new id and goes to the end.
    HostProfile copy = duplicate_host(hosts[0]);
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::keep(), copy}).empty());
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[2], copy);

    // A failing store is reported and the host is saved all the same.
    secret_service.stop_keyring();
    // Remembering has to be on again, or the Set would be ignored and there would be no failed
    // write to report.
    edited.remember_secret = true;
    edited.name = "b3";
    auto notices = apply_host_save(hosts, store, {SecretAction::set("x"), edited});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("Не удалось сохранить секрет: связка ключей: ")) << notices[0];
    EXPECT_EQ(hosts[1].name, "b3");
    notices = apply_host_save(hosts, store, {SecretAction::remove(), edited});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("Не удалось удалить секрет: ")) << notices[0];
    // With remembering off the save has both keys to clear, and a failure to do so gives no notice
    // here, unlike the explicit remove above.
    edited.remember_secret = false;
    EXPECT_TRUE(apply_host_save(hosts, store, {SecretAction::keep(), edited}).empty());  // ignored
}

TEST(HostActions, DeletingAHostRemovesItAndBothSecrets) {
    skelvane::testing::SecretServiceFixture secret_service;
    secrets::KeyringStore store;
    std::vector<HostProfile> hosts{host("a", "a"), host("b", "b"), host("c", "c")};
    const Uuid b = hosts[1].id;
    ASSERT_TRUE(store.set(secrets::password_key(b), "pw"));
    ASSERT_TRUE(store.set(secrets::passphrase_key(b), "pp"));
    EXPECT_EQ(pending_delete_label(hosts, b), "b");

    EXPECT_TRUE(delete_saved_host(hosts, store, b));
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].name, "a");
    EXPECT_EQ(hosts[1].name, "c");
    EXPECT_EQ(stored(store, secrets::password_key(b)), std::nullopt);
    EXPECT_EQ(stored(store, secrets::passphrase_key(b)), std::nullopt);

    EXPECT_EQ(pending_delete_label(hosts, b), "");
    EXPECT_FALSE(delete_saved_host(hosts, store, b));
    EXPECT_EQ(hosts.size(), 2u);
}

TEST(HostActions, DeleteConfirmationAnswersOnceAndEscapeCancels) {
    testing::HeadlessUi ui;
    std::vector<DeleteDecision> decisions;
    // Keeps drawing the dialog whatever was decided, so one test can answer it twice. A frame
    // without an answer yields no value and adds nothing.
    auto draw = [&] {
        testing::in_window([] { ImGui::TextUnformatted("home"); }, {1200, 760});
        if (auto d = show_delete_host_confirm(*ImGui::GetCurrentContext(), 0, "prod-web")) decisions.push_back(*d);
    };
    ui.frames(3, draw);
    EXPECT_TRUE(ui.find_text("Удалить хост?"));
    EXPECT_TRUE(ui.find_text("«prod-web» и сохранённые для него пароли будут удалены."));
    ui.press(SDL_SCANCODE_ESCAPE, draw);
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(decisions[0], DeleteDecision::Cancel);
    decisions.clear();
    const auto remove = ui.find_exact("Удалить");
    ASSERT_TRUE(remove);
    ui.click({remove->min.x + 2, remove->min.y + 2}, draw);
    EXPECT_EQ(decisions, std::vector<DeleteDecision>{DeleteDecision::Delete});
}

TEST(HostActions, AHugeBrokenNameTakesOneLineOfTheConfirmation) {
    testing::HeadlessUi ui;
    // A control byte and a byte that is not valid UTF-8 follow the long run, so measuring and
    // shortening must cope with both.
    const std::string name = std::string(4096, 'W') + "\x01\xff";
    auto draw = [&] {
        testing::in_window([] {}, {1200, 760});
        (void)show_delete_host_confirm(*ImGui::GetCurrentContext(), 1, name);
    };
    ui.frames(3, draw);
    const auto message = ui.find_text("WWW");
    ASSERT_TRUE(message);
    EXPECT_NE(message->text.find("…"), std::string::npos);
    const auto buttons = ui.find_exact("Удалить");
    ASSERT_TRUE(buttons);
    EXPECT_LT(buttons->min.y - message->max.y, 60.0f);  // the message wrapped onto two lines at most
    for (const auto& text : ui.texts()) EXPECT_LT(text.max.x, 1200.0f);
}

}  // namespace
}  // namespace skelvane::ui::home
