// Start-up in its fixed order and the services the screens call on the
// application state: saving, the delayed settings save, the import of the
// OpenSSH client configuration.
#include "ui/app/app_state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "config/config_files.hpp"
#include "i18n/language_choice.hpp"
#include "ui/app/early_start.hpp"
#include "ui/app/test_app.hpp"

namespace skelvane::ui::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using skelvane::testing::TempDir;
using testing::make_state;
using testing::test_services;
using testing::toast_texts;
using testing::Wake;
using testing::Wakes;

// Gives each test a folder of its own and a record of the wake-ups the state asks for. The state
// is built inside the tests as a local, so it is gone before the folder and the record are.
class AppStateTest : public ::testing::Test {
protected:
    // Starting a state sets the current language for the whole process, so it is put back for
    // whichever test runs next.
    void TearDown() override { i18n::set_current_language(i18n::Language::English); }
    // On a Russian system: the texts are the source texts.
    StartServices services(const fs::path& folder) { return test_services(folder, wakes, "ru_RU.UTF-8"); }
    TempDir dir;
    Wakes wakes;
};

TEST_F(AppStateTest, StartsWithOneRootWindowAndNothingCreated) {
    const fs::path folder = dir / "not-yet";
    auto state = make_state(services(folder));
    EXPECT_EQ(state->config_folder, folder);
    // Starting reads the configuration but must not create its folder; the first save does that.
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(state->windows.size(), 1u);
    EXPECT_EQ(state->windows.front().number, 0u);
    EXPECT_TRUE(state->windows.front().toasts.empty());
    // Number 0 belongs to the root window, so further windows count from 1.
    EXPECT_EQ(state->next_window_number, 1u);
    EXPECT_EQ(state->next_session_id, 1u);
    EXPECT_FALSE(state->applied_theme);
    EXPECT_EQ(state->session_ctx.known_hosts, folder / "known_hosts");
    // Connections work from their own copy of the settings, which has to match from the start.
    EXPECT_EQ(state->session_ctx.settings, state->settings);
    // The built-in snippets.
    EXPECT_EQ(state->snippets.size(), config::load_snippets(folder).value.size());
    EXPECT_FALSE(state->snippets.empty());
}

TEST_F(AppStateTest, StartProblemsBecomeRootNotificationsInTheirFixedOrder) {
    // Three ways to be broken: the first file is not valid TOML, while the other two parse but
    // hold a number and a string where a list belongs.
    dir.write("settings.toml", "theme = [");
    dir.write("snippets.toml", "snippets = 7");
    dir.write("hosts.toml", "hosts = \"x\"");
    StartServices services = test_services(dir.path(), wakes);
    // The folder and the secret store report their problems as plain texts next to a usable
    // result, so the start can go on with both.
    services.config_folder = [&] { return config::ConfigFolder{dir.path(), "A: folder"}; };
    services.secret_store = [] {
        return secrets::ChosenStore{std::make_shared<secrets::MemoryStore>(), "B: keyring"};
    };
    auto state = make_state(std::move(services));

    // The folder comes first, then the secret store, then settings, snippets and hosts. The file
    // problems are matched by file name alone, which keeps the check free of the wording around
    // it.
    const auto texts = toast_texts(state->windows.front());
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "A: folder");
    EXPECT_EQ(texts[1], "B: keyring");
    EXPECT_NE(texts[2].find("settings.toml"), std::string::npos) << texts[2];
    EXPECT_NE(texts[3].find("snippets.toml"), std::string::npos) << texts[3];
    EXPECT_NE(texts[4].find("hosts.toml"), std::string::npos) << texts[4];
    for (const Toast& toast : state->windows.front().toasts) EXPECT_TRUE(toast.error);
    // The broken files gave way to defaults, and the program runs on.
    EXPECT_EQ(state->settings, config::Settings{});
    EXPECT_TRUE(state->hosts.empty());
}

TEST_F(AppStateTest, AnAutoLanguageFollowsTheSystemLocaleAndItsFontsComeFirst) {
    dir.write("settings.toml", "language = \"auto\"\n");
    std::vector<i18n::Language> installed;
    StartServices services = test_services(dir.path(), wakes, "ja_JP.UTF-8");
    // Records the languages asked for. The list is declared before the state, so it outlives the
    // function that refers to it.
    services.install_fonts = [&](i18n::Language language) { installed.push_back(language); };
    auto state = make_state(std::move(services));
    // A list of exactly one shows that the fonts were installed once, for the language finally
    // chosen.
    EXPECT_EQ(installed, std::vector{i18n::Language::Japanese});
    EXPECT_EQ(state->applied_language, i18n::Language::Japanese);
    EXPECT_EQ(i18n::current_language(), i18n::Language::Japanese);

    // A language named in the settings wins over the system's Japanese locale.
    dir.write("settings.toml", "language = \"de\"\n");
    installed.clear();
    services = test_services(dir.path(), wakes, "ja_JP.UTF-8");
    services.install_fonts = [&](i18n::Language language) { installed.push_back(language); };
    EXPECT_EQ(make_state(std::move(services))->applied_language, i18n::Language::German);
    EXPECT_EQ(installed, std::vector{i18n::Language::German});
}

TEST_F(AppStateTest, TheStartLanguageIsFoundWithoutTouchingTheSettingsFile) {
    using i18n::Language;
    EXPECT_EQ(peek_start_language(dir.path(), "ko_KR"), Language::Korean);  // no file
    // The system language is Korean, so German can come from the file alone. "auto", an unknown
    // code and a file that does not parse fall back to the system.
    for (auto [text, expected] : std::initializer_list<std::pair<const char*, Language>>{
             {"language = \"de\"\n", Language::German},
             {"language = \"auto\"\n", Language::Korean},
             {"language = \"xx\"\n", Language::Korean},
             {"language = [", Language::Korean},
         }) {
        dir.write("settings.toml", text);
        EXPECT_EQ(peek_start_language(dir.path(), "ko_KR"), expected) << text;
        // The full start must reach the same language as the early look, or the program would
        // change language between the two.
        EXPECT_EQ(make_state(test_services(dir.path(), wakes, "ko_KR"))->applied_language, expected) << text;
    }
    // The last row above ran a full start on a broken file, which can leave this copy behind. It
    // is removed first, so the check below speaks for the early look alone.
    fs::remove(dir / "settings.toml.broken");
    dir.write("settings.toml", "language = [");
    peek_start_language(dir.path(), "ko_KR");
    EXPECT_FALSE(fs::exists(dir / "settings.toml.broken"));
}

TEST_F(AppStateTest, SaveFailuresBecomeNoticesAndKeepWhatIsInMemory) {
    // A file where the folder should be: nothing can be written there.
    dir.write("blocked", "");
    auto state = make_state(services(dir / "blocked"));
    state->hosts.emplace_back().host = "example.org";
    state->settings.theme = "Nord";
    persist_hosts(*state);
    persist_settings(*state);
    ASSERT_EQ(state->notices.size(), 2u);
    // Only the beginning is compared, since the reason after the colon comes from the failed
    // write.
    EXPECT_TRUE(state->notices[0].message.starts_with("Не удалось сохранить хосты: ")) << state->notices[0].message;
    EXPECT_TRUE(state->notices[1].message.starts_with("Не удалось сохранить настройки: "));
    EXPECT_TRUE(state->notices[0].error && state->notices[1].error);
    // The failed save does not roll back the host that was added.
    EXPECT_EQ(state->hosts.size(), 1u);
    // Saved or not, connections use the settings now in force.
    EXPECT_EQ(state->session_ctx.settings.theme, "Nord");
}

TEST_F(AppStateTest, QuickChangesAreSavedOnceAfterTheLastOfThem) {
    auto state = make_state(services(dir.path()));
    // Times are passed in, so the test steps through the delay without sleeping.
    const auto start = Clock::now();
    // Changes come at 0, 200 and 400 ms, with a check 100 ms after each. Every change starts the
    // wait again, so none of these checks may write.
    for (int i = 0; i < 3; ++i) {
        state->settings.sftp_sort_descending = i % 2 == 0;
        mark_settings_changed(*state, start + i * 200ms);
        save_settings_when_due(*state, 0, start + i * 200ms + 100ms);
    }
    EXPECT_FALSE(fs::exists(dir / "settings.toml"));
    // Connections see the change at once; just the write to disk waits.
    EXPECT_EQ(state->session_ctx.settings, state->settings);
    // Waiting: the window is woken shortly after the delay ends.
    auto asked = wakes.take();
    ASSERT_FALSE(asked.empty());
    // The last check ran at 500 ms, so a wake-up 650 ms later falls at 1150 ms, safely past the
    // 1000 ms at which the wait ends.
    EXPECT_EQ(asked.back(), (Wake{0, 650ms}));

    // Exactly 600 ms after the last change is still too early; one millisecond more is enough.
    save_settings_when_due(*state, 0, start + 400ms + 600ms);
    EXPECT_FALSE(fs::exists(dir / "settings.toml"));
    save_settings_when_due(*state, 0, start + 400ms + 601ms);
    EXPECT_EQ(config::load_settings(dir.path()).value, state->settings);
    EXPECT_FALSE(state->settings_changed_at);
    // With the file removed, a second write would show itself by creating it again. The cleared
    // change time is what prevents that.
    fs::remove(dir / "settings.toml");
    save_settings_when_due(*state, 0, start + 5s);
    EXPECT_FALSE(fs::exists(dir / "settings.toml"));
}

TEST_F(AppStateTest, ImportingKnownHostsAddsNoneAndWritesNothing) {
    const char* home = std::getenv("HOME");
    // The text is copied before HOME is changed, because the pointer from getenv may not keep its
    // old contents after setenv.
    const std::string saved_home = home ? home : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    fs::create_directories(dir / ".ssh");
    dir.write(".ssh/config", "Host web\n  HostName web.example.org\n  User deploy\n");
    const fs::path folder = dir / "config";
    auto state = make_state(services(folder));

    import_ssh_hosts(*state);
    ASSERT_EQ(state->hosts.size(), 1u);
    EXPECT_TRUE(fs::exists(folder / "hosts.toml"));
    // Removing the file makes a write by the second import visible. The host is known by then, so
    // nothing is added and no file may appear.
    fs::remove(folder / "hosts.toml");
    import_ssh_hosts(*state);
    EXPECT_FALSE(fs::exists(folder / "hosts.toml"));
    ASSERT_EQ(state->notices.size(), 2u);
    EXPECT_EQ(state->notices[0].message, "Импортировано хостов: 1");
    EXPECT_EQ(state->notices[1].message, "Импортировано хостов: 0");
    // Finding nothing new still gives a notice, with a count of 0, and is not an error.
    EXPECT_FALSE(state->notices[1].error);

    // An unreadable configuration is reported with its path.
    fs::remove(dir / ".ssh/config");
    import_ssh_hosts(*state);
    EXPECT_TRUE(state->notices.back().error);
    EXPECT_TRUE(state->notices.back().message.starts_with((dir / ".ssh/config").string() + ": "));
    if (home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(AppStateTest, TheSettingsDialogOpensWhereAskedWithItsWorkingCopy) {
    auto state = make_state(services(dir.path()));
    open_settings_dialog(*state, 3);
    ASSERT_TRUE(state->settings_edit);
    state->settings_edit->theme = "Nord";
    EXPECT_EQ(state->effective_settings().theme, "Nord");
    // Opening the dialog again from window 0 moves it there and keeps the unsaved theme, because
    // an existing working copy is not replaced.
    open_settings_dialog(*state, 0);
    EXPECT_EQ(state->settings_owner, 0u);
    EXPECT_EQ(state->settings_edit->theme, "Nord");
    state->settings_edit.reset();
    // While a working copy exists it is what takes effect. Without it the saved settings count
    // again, here the defaults.
    EXPECT_EQ(state->effective_settings().theme, config::Settings{}.theme);
}

}  // namespace
}  // namespace skelvane::ui::app
