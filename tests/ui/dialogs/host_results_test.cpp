/*
 * Checks the functions that carry the outcome of a dialog into the application's lists, the secret
 * store and the config folder. secret_action compares a secret field with what was stored and
 * chooses to keep, set or delete; apply_saved_host carries that out and puts the profile in the
 * list, and remove_host takes out the profile and its secrets. RecordingStore takes the place of
 * the keychain, so tests can read both its log of calls and the values left in it. Failures of the
 * store or the disk come back as notices, and the tests check that the lists in memory change all
 * the same.
 */
#include "ui/dialogs/host_results.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "config/config_files.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::ui {
namespace {

using config::AuthMethod;
using config::HostProfile;

// A store that records every call and can be told to fail.
class RecordingStore final : public secrets::SecretStore {
public:
    // The transparent comparison lets find() and contains() take a string_view directly. Writing
    // and erasing still build a string from the key.
    std::map<std::string, std::string, std::less<>> values;
    // Sets and removals in order, each with its key but not the secret. They are logged before the
    // failure check, so attempts that fail are here too; reads add nothing.
    std::vector<std::string> calls;
    bool failing = false;

    Result<std::optional<std::string>> get(std::string_view key) override {
        const auto found = values.find(key);
        // A missing key is a success without a value, not an error. Reads also ignore `failing`.
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    Status set(std::string_view key, std::string_view secret) override {
        calls.push_back("set " + std::string(key));
        // The context goes in front of the cause, so the error reads "связка ключей: locked", as
        // the notices below expect.
        if (failing) return std::unexpected(Error("locked").context("связка ключей"));
        values[std::string(key)] = secret;
        return {};
    }
    Status remove(std::string_view key) override {
        calls.push_back("remove " + std::string(key));
        if (failing) return std::unexpected(Error("locked").context("связка ключей"));
        // Erasing a key that is not there does nothing and still succeeds.
        values.erase(std::string(key));
        return {};
    }
};

// Each call makes a profile with an id of its own, so two hosts with equal contents remain
// different entries.
HostProfile host(AuthMethod auth, bool remember) {
    HostProfile profile;
    profile.host = "db";
    profile.username = "root";
    profile.auth = auth;
    profile.remember_secret = remember;
    return profile;
}

// Without `stored` the store held nothing, unless read_failed says that its content could not be
// read and is unknown.
SecretField typed(std::string input, std::optional<std::string> stored = std::nullopt, bool read_failed = false) {
    return SecretField{.input = std::move(input), .stored = std::move(stored), .read_failed = read_failed};
}

TEST(SecretAction, FollowsTheSlotOfTheMethodAndWhatWasStored) {
    const SecretField stored = typed("old", "old");
    struct Case {
        const char* what;
        AuthMethod auth;
        bool remember;
        std::optional<SecretField> password;
        std::optional<SecretField> passphrase;
        SecretAction expected;
    };
    // The method picks the slot: the pass phrase for a public key, the password for the others. In
    // the first row the password was never loaded, so the "x" typed in the other slot does not
    // count. An empty input deletes only if something was stored: "" against "old" deletes, ""
    // against nothing keeps.
    const Case cases[] = {
        {"never loaded", AuthMethod::Password, true, std::nullopt, typed("x"), SecretKeep{}},
        {"not remembered", AuthMethod::Password, false, typed("x"), std::nullopt, SecretKeep{}},
        {"unchanged", AuthMethod::Password, true, stored, std::nullopt, SecretKeep{}},
        {"cleared", AuthMethod::Password, true, typed("", "old"), std::nullopt,
         SecretDelete{}},
        {"changed", AuthMethod::Password, true, typed("new", "old"), std::nullopt,
         SecretSet{"new"}},
        {"nothing stored, empty", AuthMethod::Agent, true, typed(""), std::nullopt, SecretKeep{}},
        {"read failed, typed", AuthMethod::Agent, true, typed("p", std::nullopt, true), std::nullopt,
         SecretSet{"p"}},
        {"key uses the pass phrase", AuthMethod::PublicKey, true, typed("pw"),
         typed("phrase"), SecretSet{"phrase"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secret_action(host(c.auth, c.remember), c.password, c.passphrase), c.expected) << c.what;
}

TEST(ApplySavedHost, NotRememberedDeletesBothSecretsQuietlyEvenWhenNoneWasStored) {
    RecordingStore store;
    // The first removal already fails, yet the second is still tried and no notice comes back. The
    // action passed in plays no part, since the profile does not remember its secret.
    store.failing = true;
    std::vector<HostProfile> hosts;
    const HostProfile saved = host(AuthMethod::Password, false);
    EXPECT_TRUE(apply_saved_host(hosts, store, saved, SecretSet{"ignored"}).empty());
    EXPECT_EQ(store.calls, (std::vector<std::string>{"remove " + secrets::password_key(saved.id),
                                                     "remove " + secrets::passphrase_key(saved.id)}));
    ASSERT_EQ(hosts.size(), 1u) << "the host is saved anyway";
}

TEST(ApplySavedHost, StoresUnderTheMethodsKeyAndTouchesNothingForKeep) {
    RecordingStore store;
    std::vector<HostProfile> hosts;
    const HostProfile agent = host(AuthMethod::Agent, true);
    // An agent host has no key of its own kind and uses the password key, while a public key host
    // uses the pass phrase key.
    apply_saved_host(hosts, store, agent, SecretSet{"pw"});
    EXPECT_EQ(store.values.at(secrets::password_key(agent.id)), "pw");

    const HostProfile key = host(AuthMethod::PublicKey, true);
    apply_saved_host(hosts, store, key, SecretSet{"phrase"});
    EXPECT_EQ(store.values.at(secrets::passphrase_key(key.id)), "phrase");

    // Forgets the two sets above, so that an empty log proves that keeping makes no call.
    store.calls.clear();
    apply_saved_host(hosts, store, key, SecretKeep{});
    EXPECT_TRUE(store.calls.empty());
    apply_saved_host(hosts, store, key, SecretDelete{});
    EXPECT_FALSE(store.values.contains(secrets::passphrase_key(key.id)));
    EXPECT_TRUE(store.values.contains(secrets::password_key(agent.id))) << "the other key is left alone";
}

TEST(ApplySavedHost, AStoreFailureIsANoticeWithItsChain) {
    // The language holds for the whole process, and the exact Russian texts are compared below.
    i18n::set_current_language(i18n::Language::Russian);
    RecordingStore store;
    store.failing = true;
    std::vector<HostProfile> hosts;
    const HostProfile saved = host(AuthMethod::Password, true);
    auto set = apply_saved_host(hosts, store, saved, SecretSet{"pw"});
    ASSERT_EQ(set.size(), 1u);
    // The chain runs from the outside in: what failed for the user, then the context, then the
    // cause.
    EXPECT_EQ(set[0].message, "Не удалось сохранить секрет: связка ключей: locked");
    EXPECT_TRUE(set[0].error);
    // For a remembered host a failed removal is reported, unlike the quiet one for a host that is
    // not remembered.
    auto removed = apply_saved_host(hosts, store, saved, SecretDelete{});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].message, "Не удалось удалить секрет: связка ключей: locked");
}

TEST(ApplySavedHost, AnEditedHostKeepsItsPlaceAndANewOneGoesLast) {
    RecordingStore store;
    std::vector<HostProfile> hosts{host(AuthMethod::Password, false), host(AuthMethod::Password, false)};
    // The copy keeps its id and so replaces the first entry. The duplicate has the same contents
    // under another id and is appended: two hosts stay two after the first save and become three
    // after the second.
    HostProfile edited = hosts[0];
    edited.name = "edited";
    apply_saved_host(hosts, store, edited, SecretKeep{});
    HostProfile duplicate = edited;
    duplicate.id = Uuid::parse("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b").value();
    apply_saved_host(hosts, store, duplicate, SecretKeep{});
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].name, "edited");
    EXPECT_EQ(hosts[2].id, duplicate.id);
}

TEST(RemoveHost, RemovesTheHostAndItsSecretsOrNothingWhenItIsGone) {
    RecordingStore store;
    std::vector<HostProfile> hosts{host(AuthMethod::Password, true), host(AuthMethod::Agent, true),
                                   host(AuthMethod::Password, true)};
    // A copy, as removing the entry shifts the ones behind it and a reference would then name
    // another host.
    const Uuid gone = hosts[1].id;
    // Only a password is stored, but both keys are removed all the same, because the host may have
    // used another method before.
    store.values[secrets::password_key(gone)] = "pw";
    EXPECT_TRUE(remove_host(hosts, store, gone));
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_FALSE(store.values.contains(secrets::password_key(gone)));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"remove " + secrets::password_key(gone),
                                                     "remove " + secrets::passphrase_key(gone)}));
    store.calls.clear();
    // The second time the id is not found, and the function returns before it touches the store.
    EXPECT_FALSE(remove_host(hosts, store, gone));
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(hosts.size(), 2u);
}

TEST(ExistingGroups, TrimmedSortedByBytesAndEachOnce) {
    // " prod " and "prod" are one group after trimming, and the empty name is left out. Case
    // matters, and by bytes "P" (0x50) sorts before "d" (0x64) and "p" (0x70).
    std::vector<HostProfile> hosts(5);
    hosts[0].group = " prod ";
    hosts[1].group = "";
    hosts[2].group = "dev";
    hosts[3].group = "prod";
    hosts[4].group = "Prod";
    EXPECT_EQ(existing_groups(hosts), (std::vector<std::string>{"Prod", "dev", "prod"}));
}

TEST(ApplySavedSnippets, EmptySnippetsAreSavedAsTheyAreAndAFailureKeepsTheListInMemory) {
    const auto folder = std::filesystem::temp_directory_path() / ("skelvane-snippets-" + std::to_string(::getpid()));
    // Clears what an earlier run that broke off may have left under the same process id.
    std::filesystem::remove_all(folder);
    std::vector<config::Snippet> library;
    std::vector<config::Snippet> saved(2);
    saved[0].name = saved[0].command = saved[1].name = saved[1].command = "";
    // An empty result means that the list was written; a notice comes back only on failure.
    EXPECT_FALSE(apply_saved_snippets(library, saved, folder));
    EXPECT_EQ(library, saved);
    auto [read, message] = config::load_snippets(folder);
    EXPECT_FALSE(message);
    EXPECT_EQ(read, saved);

    // A file where the folder should be: nothing can be written.
    const auto blocked = folder / "blocked";
    { std::ofstream(blocked) << "x"; }
    i18n::set_current_language(i18n::Language::Russian);
    // One snippet fewer than before, so the size check below tells the new list from the old one.
    saved.pop_back();
    const auto notice = apply_saved_snippets(library, saved, blocked / "inner");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->error);
    EXPECT_TRUE(notice->message.starts_with("Не удалось сохранить сниппеты: ")) << notice->message;
    EXPECT_EQ(library.size(), 1u);
    std::filesystem::remove_all(folder);
}

TEST(ApplySavedSettings, SanitizesAndReportsANewHistoryLength) {
    config::Settings applied;
    config::Settings edited = applied;
    edited.theme = "No such theme";
    // The unknown theme falls back to the default and the history length is unchanged, so there is
    // nothing to report.
    EXPECT_FALSE(apply_saved_settings(applied, edited));
    EXPECT_EQ(applied.theme, config::Settings{}.theme);
    edited.scrollback_lines = 900000;
    // 900000 is cut to 200000, and the value reported is the one applied, not the one typed.
    EXPECT_EQ(apply_saved_settings(applied, edited), std::optional<std::uint64_t>(200000));
    EXPECT_EQ(applied.scrollback_lines, 200000u);
}

}  // namespace
}  // namespace skelvane::ui
