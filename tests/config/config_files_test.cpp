#include "config/config_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/temp_dir.hpp"

namespace skelvane::config {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string damaged_message(const fs::path& file, std::string_view cause_start) {
    return "Файл " + file.string() + " повреждён (" + std::string(cause_start);
}

TEST(ConfigFiles, MissingFolderGivesFallbacksWithoutMessagesAndCreatesNothing) {
    TempDir dir;
    fs::path folder = dir / "not/yet";
    auto hosts = load_hosts(folder);
    auto settings = load_settings(folder);
    auto snippets = load_snippets(folder);
    EXPECT_TRUE(hosts.value.empty());
    EXPECT_EQ(settings.value, Settings{});
    EXPECT_EQ(snippets.value.size(), 7u);
    EXPECT_FALSE(hosts.message || settings.message || snippets.message);
    EXPECT_FALSE(fs::exists(dir / "not"));
}

// Hand-edited files in TOML 1.1: the \e and \x escapes, and an inline table
// over several lines with a trailing comma.
TEST(ConfigFiles, HostsInTomlOnePointOneAreRead) {
    struct Case {
        const char* text;
        const char* name;
        std::size_t forwards;
    };
    for (const Case& c : {
             Case{"hosts = [{ name = \"bell\\e[0m\", host = \"h\" }]\n", "bell\x1b[0m", 0},
             Case{"hosts = [{ name = \"\\x41\\x62c\", host = \"h\" }]\n", "Abc", 0},
             Case{"hosts = [\n  {\n    name = \"multi\",\n    host = \"h\",\n    forwards = [{ kind = \"dynamic\", "
                  "bind_port = 1080, }],\n  },\n]\n",
                  "multi", 1},
         }) {
        TempDir dir;
        dir.write("hosts.toml", c.text);
        auto hosts = load_hosts(dir.path());
        EXPECT_FALSE(hosts.message) << c.text << hosts.message.value_or("");
        ASSERT_EQ(hosts.value.size(), 1u) << c.text;
        EXPECT_EQ(hosts.value[0].name, c.name);
        EXPECT_EQ(hosts.value[0].forwards.size(), c.forwards);
        EXPECT_FALSE(fs::exists(dir / "hosts.toml.broken")) << c.text;
    }
}

TEST(ConfigFiles, SavesCreateTheFolderAndLoadBack) {
    TempDir dir;
    fs::path folder = dir / "deep/config";
    HostProfile host;
    host.host = "example.org";
    host.forwards.push_back(PortForward{});
    Settings settings;
    settings.theme = "Nord";
    settings.keepalive_secs = 0;
    std::vector<Snippet> snippets(1);
    snippets[0].command = "uptime";

    ASSERT_TRUE(save_hosts(folder, std::vector{host}));
    ASSERT_TRUE(save_settings(folder, settings));
    ASSERT_TRUE(save_snippets(folder, snippets));

    auto hosts = load_hosts(folder);
    ASSERT_FALSE(hosts.message) << *hosts.message;
    EXPECT_EQ(hosts.value, std::vector{host});
    EXPECT_EQ(load_settings(folder).value, settings);
    EXPECT_EQ(load_snippets(folder).value, snippets);

    ASSERT_TRUE(save_snippets(folder, {}));
    auto empty = load_snippets(folder);
    EXPECT_TRUE(empty.value.empty());
    EXPECT_FALSE(empty.message);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"hosts.toml", "settings.toml", "snippets.toml"}));
}

TEST(ConfigFiles, DamagedFileIsCopiedAndKeptWithItsMessage) {
    struct Case {
        std::string_view file;
        std::string text;
    };
    const Case cases[] = {
        {HOSTS_FILE, "[[hosts]]\nport = 65536\n"},        {HOSTS_FILE, "[[hosts]]\nid = \"nope\"\n"},
        {SETTINGS_FILE, "ui_scale = 1\nui_scale = 2\n"},  {SETTINGS_FILE, "sftp_sort = \"Name\"\n"},
        {SNIPPETS_FILE, "[[snippets]]\nrun = \"yes\"\n"}, {SNIPPETS_FILE, "not toml at all ["},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, c.text);
        dir.write(std::string(c.file) + ".broken", "an older backup");
        std::optional<std::string> message;
        if (c.file == HOSTS_FILE) {
            auto loaded = load_hosts(dir.path());
            EXPECT_TRUE(loaded.value.empty());
            message = loaded.message;
        } else if (c.file == SETTINGS_FILE) {
            auto loaded = load_settings(dir.path());
            EXPECT_EQ(loaded.value, Settings{});
            message = loaded.message;
        } else {
            auto loaded = load_snippets(dir.path());
            EXPECT_TRUE(loaded.value.empty()) << "a damaged file never brings back the built-ins";
            message = loaded.message;
        }
        fs::path path = dir / c.file;
        ASSERT_TRUE(message) << c.text;
        EXPECT_TRUE(message->starts_with(damaged_message(path, ""))) << *message;
        EXPECT_TRUE(message->ends_with("); копия сохранена в " + path.string() + ".broken")) << *message;
        EXPECT_NE(message->find("(line "), std::string::npos) << *message;
        EXPECT_EQ(dir.read(c.file), c.text);
        EXPECT_EQ(dir.read(std::string(c.file) + ".broken"), c.text);
    }
}

// Whatever a file holds, each loader gives its record, or its fallback with
// the damaged-file notice and a backup: it never stops the program.
// reader_crashes/ keeps the inputs that once crashed or aborted the TOML
// reader (some found by fuzz/config_readers_fuzz.cpp).
TEST(ConfigFiles, InputsThatOnceCrashedTheReaderGiveARecordOrANotice) {
    std::size_t inputs = 0;
    for (const auto& input : fs::directory_iterator(SKELVANE_READER_CRASHES_DIR)) {
        ++inputs;
        const std::string text = testing::read_file(input.path());
        for (auto file : {HOSTS_FILE, SETTINGS_FILE, SNIPPETS_FILE}) {
            TempDir dir;
            dir.write(file, text);
            std::optional<std::string> message = file == HOSTS_FILE      ? load_hosts(dir.path()).message
                                                 : file == SETTINGS_FILE ? load_settings(dir.path()).message
                                                                         : load_snippets(dir.path()).message;
            const bool backup = fs::exists(dir / (std::string(file) + ".broken"));
            SCOPED_TRACE(input.path().filename().string() + " as " + std::string(file));
            if (!message) {
                EXPECT_FALSE(backup);
            } else if (backup) {
                EXPECT_TRUE(message->starts_with(damaged_message(dir / file, ""))) << *message;
            } else {
                EXPECT_TRUE(message->starts_with("Не удалось прочитать ")) << *message;
            }
        }
    }
    EXPECT_GT(inputs, 0u) << SKELVANE_READER_CRASHES_DIR;
}

// Letters beside whitespace and headers that cannot start a key: the reader's
// answer, not only the absence of a crash.
TEST(ConfigFiles, CyrillicLettersAndBadTableHeadersAreReadOrReported) {
    struct Case {
        const char* text;
        const char* cause;  // nullptr: the settings read without a notice
    };
    for (const Case& c : {
             Case{"язык = \"ru\"\n", nullptr},
             Case{"  ё = 1\nlanguage = \"en\"\n", nullptr},
             Case{"theme = \"\"\"\\\n§ Nord\"\"\"\n", nullptr},
             Case{"[\x01" "a]\n", "expected bare key starting character or string delimiter, saw '\\u0001'"},
             Case{"[[[1]]]\n", "expected bare key starting character or string delimiter, saw '['"},
             Case{"theme = я\n", "(line 1, column 9"},
         }) {
        TempDir dir;
        dir.write(SETTINGS_FILE, c.text);
        auto settings = load_settings(dir.path());
        if (!c.cause) {
            EXPECT_FALSE(settings.message) << c.text << *settings.message;
        } else {
            ASSERT_TRUE(settings.message) << c.text;
            EXPECT_NE(settings.message->find(c.cause), std::string::npos) << *settings.message;
        }
    }
}

TEST(ConfigFiles, FailedBackupIsReportedInTheNote) {
    TempDir dir;
    dir.write("hosts.toml", "hosts = 5");
    fs::create_directories(dir / "hosts.toml.broken/inside");
    auto loaded = load_hosts(dir.path());
    ASSERT_TRUE(loaded.message);
    EXPECT_NE(loaded.message->find("); не удалось сохранить копию: "), std::string::npos) << *loaded.message;
    EXPECT_EQ(dir.read("hosts.toml"), "hosts = 5");
}

TEST(ConfigFiles, UnreadableFileGivesFallbackAndMessageButNoBackup) {
    TempDir dir;
    // Folders in the files' places cannot be read as text.
    for (auto name : {HOSTS_FILE, SETTINGS_FILE, SNIPPETS_FILE}) fs::create_directories(dir / name);
    auto hosts = load_hosts(dir.path());
    auto settings = load_settings(dir.path());
    auto snippets = load_snippets(dir.path());
    EXPECT_TRUE(hosts.value.empty());
    EXPECT_EQ(settings.value, Settings{});
    EXPECT_TRUE(snippets.value.empty());
    const std::string reason = std::system_category().message(EISDIR);
    EXPECT_EQ(hosts.message, "Не удалось прочитать " + (dir / "hosts.toml").string() + ": " + reason);
    EXPECT_EQ(settings.message, "Не удалось прочитать " + (dir / "settings.toml").string() + ": " + reason);
    EXPECT_EQ(snippets.message, "Не удалось прочитать " + (dir / "snippets.toml").string() + ": " + reason);
    EXPECT_FALSE(fs::exists(dir / "hosts.toml.broken"));
}

TEST(ConfigFiles, TextThatIsNotUtf8IsUnreadableNotDamaged) {
    TempDir dir;
    dir.write("settings.toml", "theme = \"caf\xE9\"\n");
    auto settings = load_settings(dir.path());
    ASSERT_TRUE(settings.message);
    EXPECT_TRUE(settings.message->starts_with("Не удалось прочитать " + (dir / "settings.toml").string() + ": "));
    EXPECT_FALSE(fs::exists(dir / "settings.toml.broken"));
}

TEST(ConfigFiles, LoadedSettingsAreSanitised) {
    TempDir dir;
    dir.write("settings.toml", "terminal_font_size = 100\ntheme = \"velmor dark\"\nkeepalive_secs = 99999999\n");
    auto settings = load_settings(dir.path());
    EXPECT_FALSE(settings.message);
    EXPECT_EQ(settings.value.terminal_font_size, 40.0f);
    EXPECT_EQ(settings.value.theme, "Velmor Dark");
    EXPECT_EQ(settings.value.keepalive_secs, 99999999u);  // kept as read
}

TEST(ConfigFiles, IdsAreRewrittenInCanonicalForm) {
    TempDir dir;
    dir.write("hosts.toml", "[[hosts]]\nid = \"3F2504E04F8911D39A0C0305E82C3301\"\n");
    auto hosts = load_hosts(dir.path());
    ASSERT_EQ(hosts.value.size(), 1u);
    ASSERT_TRUE(save_hosts(dir.path(), hosts.value));
    EXPECT_NE(dir.read("hosts.toml").find("id = \"3f2504e0-4f89-11d3-9a0c-0305e82c3301\"\n"), std::string::npos);
}

TEST(ConfigFiles, SerialisationFailureWritesNothing) {
    TempDir dir;
    dir.write("snippets.toml", "snippets = []\n");
    std::vector<Snippet> snippets(1);
    snippets[0].command = "echo \xFF";
    auto saved = save_snippets(dir.path(), snippets);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().outermost(), "ошибка сериализации");
    EXPECT_EQ(saved.error().chain().size(), 2u);
    EXPECT_EQ(dir.read("snippets.toml"), "snippets = []\n");
}

TEST(ConfigFiles, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    dir.write("settings.toml/in-the-way", "");
    auto saved = save_settings(dir.path(), Settings{});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().render().starts_with("не удалось записать "));
    EXPECT_TRUE(fs::is_directory(dir / "settings.toml"));
}

TEST(ConfigFiles, EmptyFolderNameMeansTheCurrentDirectory) {
    TempDir dir;
    fs::path before = fs::current_path();
    fs::current_path(dir.path());
    auto saved = save_settings("", Settings{});
    auto loaded = load_settings("");
    fs::current_path(before);
    ASSERT_TRUE(saved) << saved.error().render();
    EXPECT_FALSE(loaded.message);
    EXPECT_TRUE(fs::exists(dir / "settings.toml"));
}

}  // namespace
}  // namespace skelvane::config
