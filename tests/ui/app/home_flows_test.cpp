// The home screen and its dialogs as a user meets them in a window, over a
// private configuration folder: hosts added, found, edited, duplicated and
// deleted; settings previewed, cancelled and saved; snippets saved. Each
// step is checked in the files it writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/i18n.hpp"
#include "secrets/secret_store.hpp"
#include "ui/app/app_frame.hpp"
#include "ui/app/test_app.hpp"
#include "ui/app/window_ui.hpp"
#include "ui/snippets/snippets_manager.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui::app {
namespace {

using i18n::tr;
using skelvane::testing::TempDir;
using testing::make_state;
using testing::test_services;
using testing::Wakes;

// Runs the real window code without a display: helpers find drawn texts, click on them and type,
// and the tests then look at the state, the files and the secret store. Members are built in the
// order they are declared, so the folder and the wake record exist before the state that uses them
// and are destroyed after it.
class HomeFlows : public ::testing::Test {
protected:
    // The state is built with the fixture, before this runs, and its start picks a language
    // itself; setting English here has the last word.
    void SetUp() override { i18n::set_current_language(i18n::Language::English); }

    // One frame of window 0: waiting events are handled first, then the window is drawn, then
    // windows are managed.
    std::function<void()> frame() {
        return [this] {
            process_events(*state, *ImGui::GetCurrentContext());
            draw_window(*state, 0, {});
            manage_windows(*state, 0);
        };
    }
    void frames(int n = 3) { ui.frames(n, frame()); }
    // A click on the text (an exact run first), then frames for the dialogs
    // to fit their contents.
    void click_at(ImVec2 at) {
        ui.click(at, frame());
        frames();
    }
    // Takes the Russian source text and looks for its translation, which is what the screen shows.
    // A text that is part of a longer run is found by the second search. If neither finds it, the
    // failure leaves this helper and the test goes on.
    void click(std::string_view russian) {
        const std::string text = tr(russian);
        auto found = ui.find_exact(text);
        if (!found) found = ui.find_text(text);
        ASSERT_TRUE(found) << text;
        click_at(found->centre());
    }
    // The field is found by the hint it shows while empty, so this works just for fields without
    // text. The click gives it the focus that the typed text needs.
    void type_into(std::string_view hint, std::string_view text) {
        click(hint);
        ui.text(text);
        frames(1);
    }
    // A missing file reads as empty text, so a search in it finds nothing instead of failing.
    std::string file(std::string_view name) const {
        return std::filesystem::exists(dir / name) ? dir.read(name) : std::string();
    }
    secrets::SecretStore& secrets() { return *state->session_ctx.secrets; }
    // A key that is not stored gives nullopt, which is how the tests see that a secret is gone.
    std::optional<std::string> stored(const std::string& key) { return secrets().get(key).value(); }

    TempDir dir;
    Wakes wakes;
    std::unique_ptr<AppState> state = make_state(test_services(dir.path(), wakes));
    ui::testing::HeadlessUi ui;
};

TEST_F(HomeFlows, AHostIsAddedFoundEditedDuplicatedAndDeleted) {
    frames();
    // Name, address, user and password go in through the drawn fields. The address is typed as one
    // text and split on saving into the host and port 2222.
    click("+ Новый сервер");
    type_into("например, prod-web", "web-1");
    type_into("host или host:port", "10.1.2.3:2222");
    type_into("root", "deploy");
    click("Сохранить пароль в системной связке ключей");
    type_into("можно ввести при подключении", "pw-1");
    click("Сохранить");
    ASSERT_EQ(state->hosts.size(), 1u);
    const Uuid id = state->hosts[0].id;
    EXPECT_EQ(state->hosts[0].host, "10.1.2.3");
    EXPECT_EQ(state->hosts[0].port, 2222);
    EXPECT_NE(file("hosts.toml").find("web-1"), std::string::npos);
    EXPECT_EQ(file("hosts.toml").find("pw-1"), std::string::npos);  // the secret goes to the store only
    EXPECT_EQ(stored(secrets::password_key(id)), "pw-1");
    EXPECT_FALSE(state->windows[0].host_dialog);

    // Found by the port of its address, not by a group or a missing text.
    state->windows[0].host_search = "2222";
    frames();
    EXPECT_TRUE(ui.find_exact("web-1"));
    state->windows[0].host_search = "zzz";
    frames();
    EXPECT_FALSE(ui.find_exact("web-1"));
    // The search has to be emptied before the next step, or the host's card and its edit button
    // would not be drawn.
    state->windows[0].host_search.clear();
    frames();

    // Edited in place.
    click_at(ui.find_exact("✏")->centre());
    ASSERT_TRUE(state->windows[0].host_dialog);
    // The name is changed in the dialog's working copy; the stored host follows when the dialog is
    // saved.
    state->windows[0].host_dialog->profile.name = "web-2";
    click("Сохранить");
    ASSERT_EQ(state->hosts.size(), 1u);
    EXPECT_EQ(state->hosts[0].name, "web-2");
    EXPECT_NE(file("hosts.toml").find("web-2"), std::string::npos);
    EXPECT_EQ(stored(secrets::password_key(id)), "pw-1");  // the empty field kept it

    // Duplicated: nothing saved until Save; the copy remembers nothing.
    click_at(ui.find_exact("📋")->centre());
    ASSERT_TRUE(state->windows[0].host_dialog);
    EXPECT_EQ(state->windows[0].host_dialog->profile.name, tr("{name} (копия)", {{"name", "web-2"}}));
    EXPECT_EQ(state->hosts.size(), 1u);
    click("Сохранить");
    ASSERT_EQ(state->hosts.size(), 2u);
    EXPECT_FALSE(state->hosts[1].remember_secret);
    EXPECT_NE(file("hosts.toml").find("(copy)"), std::string::npos);

    // Deleted after the question, with its secrets.
    std::optional<ui::testing::DrawnText> first_bin;
    // Two hosts are listed now, so there are two bins. On a shared row the smaller x decides, in a
    // shared column the smaller y, and the first bin belongs to the original host.
    for (const auto& text : ui.texts())
        if (text.text == "🗑" && (!first_bin || text.min.x < first_bin->min.x || text.min.y < first_bin->min.y))
            first_bin = text;
    ASSERT_TRUE(first_bin);
    click_at(first_bin->centre());
    // The click just marks the host and asks; both hosts stay until the question is confirmed.
    EXPECT_EQ(state->windows[0].pending_delete, id);
    ASSERT_EQ(state->hosts.size(), 2u);
    click("Удалить");
    ASSERT_EQ(state->hosts.size(), 1u);
    EXPECT_NE(state->hosts[0].id, id);
    // The quotes matter: the copy's name also begins with web-2, so a search without them would
    // still find it.
    EXPECT_EQ(file("hosts.toml").find("\"web-2\""), std::string::npos);
    EXPECT_EQ(stored(secrets::password_key(id)), std::nullopt);
    EXPECT_EQ(stored(secrets::passphrase_key(id)), std::nullopt);
}

TEST_F(HomeFlows, AnInvalidQuickConnectTextIsReportedAndKept) {
    frames();
    // The x after the closing bracket is neither a port nor part of the address, so the text
    // cannot be read as a target.
    state->windows[0].quick_connect = "u@[::1]x";
    click("Подключиться");
    EXPECT_TRUE(ui.find_text(tr("Формат: user@host или user@host:port")));
    // The text stays in the field for the user to correct, and no tab is opened for it.
    EXPECT_EQ(state->windows[0].quick_connect, "u@[::1]x");
    EXPECT_TRUE(state->windows[0].tabs.empty());
}

TEST_F(HomeFlows, TheSettingsPreviewTheirThemeUntilCancelAndSaveWritesThem) {
    frames();
    // Remembered so that Cancel can be checked against the theme in force before the dialog
    // opened.
    const std::string first_theme = state->settings.theme;
    open_settings_dialog(*state, 0);
    frames();
    click("Velmor Light");
    EXPECT_EQ(state->applied_theme, "Velmor Light");  // seen at once
    click("Отмена");
    EXPECT_FALSE(state->settings_edit);
    // Dropping the working copy brings the old theme back on the next frames, and nothing reached
    // the disk.
    EXPECT_EQ(state->applied_theme, first_theme);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.toml"));

    open_settings_dialog(*state, 0);
    frames();
    click("Velmor Light");
    // The same choice again, now saved: it moves from the working copy into the settings and into
    // the file.
    click("Сохранить");
    EXPECT_EQ(state->settings.theme, "Velmor Light");
    EXPECT_NE(file("settings.toml").find("Velmor Light"), std::string::npos);
}

TEST_F(HomeFlows, SnippetsSavedInTheManagerReachTheirFile) {
    frames();
    // Opens the manager directly on a working copy of the snippets; the owner number makes window
    // 0 the one that draws it.
    state->snippets_edit = snippets::open_snippets_edit(state->snippets);
    state->snippets_owner = 0;
    // The built-in snippets are already in the list, so the check counts one more than before and
    // not a fixed number.
    const std::size_t before = state->snippets.size();
    frames();
    click("+ Добавить");
    click("Сохранить");
    EXPECT_FALSE(state->snippets_edit);
    ASSERT_EQ(state->snippets.size(), before + 1);
    // The new entry keeps the name it was given on adding, in the current language, so the file is
    // searched for the translated text.
    EXPECT_NE(file("snippets.toml").find(tr("Новый сниппет")), std::string::npos);
}

}  // namespace
}  // namespace skelvane::ui::app
