/*
 * Drives the host editor in a headless window and checks what it hands back: cancels, saves and
 * notices. EditorRig owns the dialog state, the groups and a counting secret store; its drawer
 * runs one frame of the dialog and files the results into a counter and lists. Tests act by
 * finding a text on screen, clicking it and typing, then draw more frames before looking again.
 * The rig does not close the dialog after a save or cancel, so results add up over a test. State
 * set straight on the dialog takes effect on the next frame.
 */
#include "ui/home/host_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/scoped_env.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"
#include "secrets/memory_store.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::home {
namespace {

using config::AuthMethod;
using config::HostProfile;

HostProfile saved_host() {
    HostProfile host;
    host.name = "prod-web";
    host.host = "10.0.0.5";
    host.username = "deploy";
    host.remember_secret = true;
    return host;
}

// Counts the reads, to see that a slot is read once.
class CountingStore final : public secrets::SecretStore {
public:
    // Counts before failing, so a failed read counts too. Writes and removals ignore the flag and
    // reach the inner store.
    Result<std::optional<std::string>> get(std::string_view key) override {
        ++reads;
        if (fail) return fail_with();
        return inner.get(key);
    }
    Status set(std::string_view key, std::string_view secret) override { return inner.set(key, secret); }
    Status remove(std::string_view key) override { return inner.remove(key); }
    static std::unexpected<Error> fail_with() { return std::unexpected(Error("связка ключей: нет ответа")); }

    secrets::MemoryStore inner;
    int reads = 0;
    bool fail = false;
};

// One window with the host editor open over it.
struct EditorRig {
    explicit EditorRig(HostDialog opened) : dialog(std::move(opened)) {}

    // The returned callback captures the rig by pointer and must not outlive it. The frame's save
    // is moved out, since the frame dies at the end of the call.
    std::function<void()> drawer() {
        return [this] {
            testing::in_window([] { ImGui::TextUnformatted("home"); }, {1200, 760});
            HostDialogFrame frame = show_host_dialog(*ImGui::GetCurrentContext(), dialog, groups, store);
            if (frame.cancel) ++cancels;
            if (frame.save) saves.push_back(std::move(*frame.save));
            if (frame.notice) notices.push_back(*frame.notice);
        };
    }
    void frames(int n = 3) { ui.frames(n, drawer()); }
    // A missing text fails the test but still returns the point (0, 0), so the click goes to the
    // window's corner and the test carries on.
    ImVec2 centre_of(std::string_view text) {
        auto found = ui.find_text(text);
        EXPECT_TRUE(found) << text;
        return found ? found->centre() : ImVec2();
    }
    // A click, then frames to show what it changed: the dialog fits its
    // size to its contents a frame later, and stays centred.
    void click(std::string_view text) {
        ui.click(centre_of(text), drawer());
        frames(2);
    }
    // Finds the field by its hint, so it works just while the field is empty and the hint is
    // drawn; a filled field has to be clicked by position.
    void type_into(std::string_view hint, std::string_view text) {
        click(hint);
        ui.text(text);
        frames(1);
    }

    testing::HeadlessUi ui;
    HostDialog dialog;
    std::vector<std::string> groups;
    CountingStore store;
    int cancels = 0;
    std::vector<HostDialogSave> saves;
    std::vector<std::string> notices;
};

TEST(HostDialog, NewHostIsTypedAndSavedWithThePortTakenFromTheAddress) {
    EditorRig rig(open_host_editor({}, true));
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Новый сервер"));
    rig.type_into("например, prod-web", "web");
    // The leading blank is trimmed and the text split at the colon: " srv1:2222" becomes host srv1
    // and port 2222, replacing the 22 that the port field showed.
    rig.type_into("host или host:port", " srv1:2222");
    rig.type_into("root", "  admin ");
    rig.click("Сохранить");
    ASSERT_EQ(rig.saves.size(), 1u);
    const HostProfile& saved = rig.saves[0].profile;
    EXPECT_EQ(saved.name, "web");
    EXPECT_EQ(saved.host, "srv1");
    EXPECT_EQ(saved.port, 2222);
    EXPECT_EQ(saved.username, "admin");
    EXPECT_EQ(saved.id, rig.dialog.profile.id);
    EXPECT_EQ(rig.saves[0].secret, SecretAction::keep());
    EXPECT_EQ(rig.cancels, 0);
}

TEST(HostDialog, TheAddressRowStandsOnOneLine) {
    EditorRig rig(open_host_editor({}, true));
    rig.frames();
    const auto label = rig.ui.find_exact("Адрес");
    const auto hint = rig.ui.find_exact("host или host:port");
    const auto port_label = rig.ui.find_exact("порт");
    const auto port = rig.ui.find_exact("22");
    ASSERT_TRUE(label && hint && port_label && port);
    for (const auto* text : {&*hint, &*port_label, &*port})
        EXPECT_NEAR(text->baseline, label->baseline, 1.0f) << text->text;
    const ImRect address_field = rig.ui.fill_extent(hint->centre());
    const ImRect port_field = rig.ui.fill_extent(port->centre());
    EXPECT_NEAR(port_field.Min.y, address_field.Min.y, 0.5f);
    EXPECT_NEAR(port_field.Max.y, address_field.Max.y, 0.5f);
}

TEST(HostDialog, ProblemsAreListedAndNothingIsSaved) {
    EditorRig rig(open_host_editor({}, true));
    rig.frames();
    // Both problems are listed together, and the refused save leaves the fields empty, so their
    // hints can still be clicked below.
    rig.click("Сохранить");
    EXPECT_TRUE(rig.saves.empty());
    EXPECT_TRUE(rig.ui.find_text("Не указан адрес сервера"));
    EXPECT_TRUE(rig.ui.find_text("Не указано имя пользователя"));

    // "[::1]:0" sets port 0, which validation reports; the field shows 1 again.
    rig.type_into("host или host:port", "[::1]:0");
    rig.type_into("root", "u");
    rig.click("Сохранить");
    EXPECT_TRUE(rig.saves.empty());
    EXPECT_EQ(rig.dialog.errors, std::vector<std::string>{"Порт должен быть от 1 до 65535"});
    EXPECT_EQ(rig.dialog.profile.host, "::1");
    rig.frames(1);
    EXPECT_EQ(rig.dialog.profile.port, 1);
}

TEST(HostDialog, EscapeTheBackdropAndCancelCloseWithoutSaving) {
    EditorRig rig(open_host_editor(saved_host(), false));
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Редактирование сервера"));
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.drawer());
    // At least one, because the rig leaves the dialog open and Escape may count on more than one
    // frame. The counter is then reset so the next checks can be exact.
    EXPECT_GE(rig.cancels, 1);
    rig.cancels = 0;
    rig.ui.click({10, 10}, rig.drawer());
    EXPECT_EQ(rig.cancels, 1);
    rig.click("Отмена");
    EXPECT_EQ(rig.cancels, 2);
    EXPECT_TRUE(rig.saves.empty());
}

TEST(HostDialog, AStoredSecretIsNeverShownAndAnEmptyFieldKeepsIt) {
    EditorRig rig(open_host_editor(saved_host(), false));
    // The secret must be stored before the first frame, since the slot is read when it is first
    // drawn and not again.
    ASSERT_TRUE(rig.store.set(secrets::password_key(rig.dialog.profile.id), "hunter2"));
    // Masking is turned off, or the search for the secret below would pass even if the field held
    // it.
    rig.dialog.show_secret = true;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("сохранён — оставьте"));
    for (const auto& text : rig.ui.texts()) EXPECT_EQ(text.text.find("hunter2"), std::string::npos);
    ASSERT_TRUE(rig.dialog.password);
    EXPECT_TRUE(rig.dialog.password->input.empty());

    rig.click("Сохранить");
    ASSERT_EQ(rig.saves.size(), 1u);
    EXPECT_EQ(rig.saves[0].secret, SecretAction::keep());

    // The hint is too long for the field and stands under it.
    const auto hint = rig.ui.find_text("сохранён — оставьте");
    ASSERT_TRUE(hint);
    // The empty field has no text to find, so the click aims 16 above the hint's top edge, which
    // lands inside it.
    rig.ui.click({hint->min.x + 20.0f, hint->min.y - 16.0f}, rig.drawer());
    rig.ui.text("n3w");
    rig.frames(1);
    rig.click("Сохранить");
    ASSERT_EQ(rig.saves.size(), 2u);
    EXPECT_EQ(rig.saves[1].secret, SecretAction::set("n3w"));
}

TEST(HostDialog, EachMethodHasItsSlotReadOnceAndAFailedReadKeeps) {
    EditorRig rig(open_host_editor(saved_host(), false));
    rig.store.fail = true;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("не удалось прочитать"));
    EXPECT_TRUE(rig.ui.find_text("Пароль"));
    // Clearing the flag shows that the failed password slot is not retried: going to the key
    // method, back and again reads the store just twice, once for each slot.
    rig.store.fail = false;
    rig.dialog.show_secret = true;
    rig.dialog.profile.auth = AuthMethod::PublicKey;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Фраза"));
    EXPECT_TRUE(rig.ui.find_text("можно ввести при подключении"));
    EXPECT_FALSE(rig.dialog.show_secret);  // a new slot starts hidden
    rig.dialog.profile.auth = AuthMethod::Password;
    rig.frames();
    rig.dialog.profile.auth = AuthMethod::PublicKey;
    rig.frames();
    EXPECT_EQ(rig.store.reads, 2);
    EXPECT_TRUE(rig.dialog.password->read_failed);
    EXPECT_EQ(secret_action(rig.dialog), SecretAction::keep());
}

TEST(HostDialog, SecretActionFollowsTheCurrentSlot) {
    struct Case {
        const char* what;
        AuthMethod auth;
        bool remember;
        std::optional<SecretField> password;
        std::optional<SecretField> passphrase;
        SecretAction expected;
    };
    // The SecretField values are the typed input, whether a secret is stored, and whether the read
    // failed. Agent uses the password slot. In the last row "pw" is typed there but the method is
    // a key, so the empty phrase decides and the result is keep.
    const std::vector<Case> cases{
        {"never shown", AuthMethod::Password, true, std::nullopt, std::nullopt, SecretAction::keep()},
        {"remember off", AuthMethod::Password, false, SecretField{"x", false, false}, {}, SecretAction::keep()},
        {"stored, empty", AuthMethod::Password, true, SecretField{"", true, false}, {}, SecretAction::keep()},
        {"stored, typed", AuthMethod::Agent, true, SecretField{"x", true, false}, {}, SecretAction::set("x")},
        {"nothing stored, empty", AuthMethod::Password, true, SecretField{}, {}, SecretAction::keep()},
        {"read failed, typed", AuthMethod::Password, true, SecretField{"y", false, true}, {}, SecretAction::set("y")},
        {"key uses the phrase", AuthMethod::PublicKey, true, SecretField{"pw", false, false},
         SecretField{"", false, false}, SecretAction::keep()},
    };
    for (const Case& c : cases) {
        HostDialog dialog = open_host_editor({}, false);
        dialog.profile.auth = c.auth;
        dialog.profile.remember_secret = c.remember;
        dialog.password = c.password;
        dialog.passphrase = c.passphrase;
        EXPECT_EQ(secret_action(dialog), c.expected) << c.what;
    }
}

TEST(HostDialog, GroupPickerOffersTheSavedGroups) {
    std::vector<HostProfile> hosts(4);
    hosts[0].group = " prod ";
    hosts[1].group = "Prod";
    hosts[2].group = "prod";
    // The name " prod " is trimmed and merges with "prod", the fourth host has no group and adds
    // nothing, and case keeps "Prod" apart.
    EXPECT_EQ(existing_groups(hosts), (std::vector<std::string>{"Prod", "prod"}));

    EditorRig none(open_host_editor({}, true));
    none.frames();
    EXPECT_FALSE(none.ui.find_text("☰"));

    EditorRig rig(open_host_editor({}, true));
    rig.groups = existing_groups(hosts);
    rig.frames();
    // Escape closes the list, not the dialog.
    rig.click("☰");
    ASSERT_TRUE(rig.ui.find_exact("prod"));
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.drawer());
    rig.frames(2);
    EXPECT_FALSE(rig.ui.find_exact("prod"));
    EXPECT_EQ(rig.cancels, 0);
    rig.click("☰");
    const auto entry = rig.ui.find_exact("prod");
    ASSERT_TRUE(entry);
    rig.ui.click({entry->min.x + 2, entry->min.y + 2}, rig.drawer());
    EXPECT_EQ(rig.dialog.profile.group, "prod");
}

TEST(HostDialog, ForwardRowsAddOpenExplainAndDelete) {
    HostProfile host = saved_host();
    EditorRig rig(open_host_editor(host, false));
    rig.frames();
    bool heading = false;
    // The heading is drawn with spaces between its letters. The loop copies each text because
    // erase changes it; erase also returns how many blanks it removed, so an unspaced heading
    // would not match.
    for (auto text : rig.ui.texts()) heading |= std::erase(text.text, ' ') && text.text == "ПРОБРОСПОРТОВ";
    EXPECT_TRUE(heading);
    rig.click("+ Добавить проброс");
    rig.frames();
    ASSERT_EQ(rig.dialog.profile.forwards.size(), 1u);
    EXPECT_TRUE(rig.ui.find_text("Запускать при подключении"));  // a new forward's block is open
    EXPECT_TRUE(rig.ui.find_text("Порт на этом компьютере ведёт"));

    rig.dialog.profile.forwards[0].kind = config::ForwardKind::Dynamic;
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Локальный SOCKS5-прокси"));
    EXPECT_FALSE(rig.ui.find_text("Куда (с сервера)"));

    // Three forwards with ports: their blocks start closed; deleting the
    // first one keeps the other two in order.
    EditorRig three(open_host_editor(host, false));
    for (std::uint16_t port : {1001, 1002, 1003}) {
        config::PortForward forward;
        forward.bind_port = port;
        forward.dest_port = 80;
        three.dialog.profile.forwards.push_back(forward);
    }
    three.frames();
    EXPECT_FALSE(three.ui.find_text("Запускать при подключении"));
    three.click("L 127.0.0.1:1001");
    three.frames();
    three.click("Удалить");
    ASSERT_EQ(three.dialog.profile.forwards.size(), 2u);
    EXPECT_EQ(three.dialog.profile.forwards[0].bind_port, 1002);
    EXPECT_EQ(three.dialog.profile.forwards[1].bind_port, 1003);
}

// The stream is a temporary, closed at the end of its statement. The file has to be closed before
// it is run, as the system may refuse to execute a file still open for writing.
void write_program(const std::filesystem::path& path, const std::string& script) {
    std::ofstream(path) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(HostDialog, BrowseTakesTheChosenKeyFileOrReportsThatNoChooserExists) {
    skelvane::testing::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    // The chooser answers only with a path that exists.
    skelvane::testing::write_file(dir / "id_test", "key");
    // Takes the place of the real chooser: it records its arguments in one file and prints the
    // path of another, the way zenity answers.
    write_program(dir / "bin/zenity",
                  "echo \"$@\" > '" + (dir / "args").string() + "'\necho '" + (dir / "id_test").string() + "'\n");
    HostProfile host = saved_host();
    host.auth = AuthMethod::PublicKey;
    host.key_path = "old";
    {
        // PATH holds just the fake's directory, so an installed chooser cannot open. The script
        // still works, since echo is built into the shell and /bin/sh is named in full.
        skelvane::testing::ScopedEnv path("PATH", (dir / "bin").string());
        EditorRig rig(open_host_editor(host, false));
        rig.frames();
        rig.click("Обзор…");
        // The answer arrives from another process, so frames have to be drawn until the dialog
        // picks it up.
        ASSERT_TRUE(skelvane::testing::wait_until([&] {
            rig.frames(1);
            return rig.dialog.profile.key_path != "old";
        }));
        EXPECT_EQ(rig.dialog.profile.key_path, (dir / "id_test").string());
        EXPECT_NE(dir.read("args").find("--file-selection"), std::string::npos);
        EXPECT_TRUE(rig.notices.empty());
    }
    // This directory does not exist, so neither chooser can be found; the notice comes on the
    // click, without waiting, and the old path stays.
    skelvane::testing::ScopedEnv path("PATH", (dir / "empty").string());
    EditorRig rig(open_host_editor(host, false));
    rig.frames();
    rig.click("Обзор…");
    EXPECT_EQ(rig.dialog.profile.key_path, "old");
    EXPECT_EQ(rig.notices, std::vector<std::string>{"Не найдена программа выбора файла (zenity или kdialog)"});
}

TEST(HostDialog, AgentHintAndLongBrokenNamesDrawInsideTheDialog) {
    HostProfile host = saved_host();
    host.auth = AuthMethod::Agent;
    host.name = std::string(4096, 'W') + "\x01\xff";
    EditorRig rig(open_host_editor(host, false));
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Ключи берутся из ssh-agent"));
    EXPECT_TRUE(rig.ui.find_text("Сохранить пароль (если ключи агента не подойдут)"));
    // No drawn text may pass the right edge of the 1200 wide window, even with a name of 4096 wide
    // letters.
    for (const auto& text : rig.ui.texts()) EXPECT_LT(text.max.x, 1200.0f);
}

}  // namespace
}  // namespace skelvane::ui::home
