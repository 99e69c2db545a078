/*
 * Checks the path from a configured command line to a running editor. The command is split into
 * words first, then the file's path replaces {file} in the arguments or is added at the end, and
 * the program is started. A blank command goes to xdg-open instead, except for files that might
 * run as programs. The launch tests put small scripts in a temporary directory and read back the
 * arguments they were started with.
 */
#include "editor/editor_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scoped_env.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"

namespace skelvane::editor {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(EditorCommand, SplitsWordsAtUnicodeWhiteSpaceWithQuotes) {
    struct Case {
        std::string_view command;
        Words words;
    };
    // Quotes group words but are not kept, and those of the other kind inside them are plain text.
    // An empty pair still makes a word, and an unclosed quote runs to the end. A backslash escapes
    // nothing, so Windows paths can be written as they are.
    const Case cases[] = {
        {"edit --wait", {"edit", "--wait"}},
        {"  code\t-w \n {file} ", {"code", "-w", "{file}"}},
        {"a\u00A0b\u3000c\u0085d", {"a", "b", "c", "d"}},  // no-break, ideographic space, next line
        {"\"C:\\Program Files\\Ed\\ed.exe\" {file}", {"C:\\Program Files\\Ed\\ed.exe", "{file}"}},
        {"ed '{file}:1'", {"ed", "{file}:1"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"x \"\" ''", {"x", "", ""}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"open 'never closed", {"open", "never closed"}},
        {"back\\slash\\ stays", {"back\\slash\\", "stays"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_words(c.command), c.words) << c.command;
}

TEST(EditorCommand, PlacesTheFileOrAppendsIt) {
    // The blank in the name shows that the path is put in after the split: it stays one argument
    // even where {file} is not quoted.
    const fs::path file = "/tmp/Skelvane-1/s1-2/my notes.txt";
    struct Case {
        std::string_view command;
        platform::ProgramCall call;
    };
    const Case cases[] = {
        {"\"/opt/Ed Itor/ed\" {file}", {"/opt/Ed Itor/ed", {file.string()}}},
        {"edit --wait", {"edit", {"--wait", file.string()}}},
        {"ed '{file}:1'", {"ed", {file.string() + ":1"}}},
        {"diff {file} {file}.orig", {"diff", {file.string(), file.string() + ".orig"}}},
        {"{file}-viewer", {"{file}-viewer", {file.string()}}},  // the program is never filled in
    };
    for (const Case& c : cases) {
        auto call = build_editor_command(c.command, file);
        ASSERT_TRUE(call) << c.command;
        EXPECT_EQ(*call, c.call) << c.command;
    }
    // A no-break space counts as blank too, so there is no word left to serve as the program.
    auto empty = build_editor_command(" \u00A0", file);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().render(), "Команда редактора пуста");
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        // Every program writes its arguments to "record" beside itself.
        for (const char* name : {"editor", "xdg-open"}) {
            // The record is written under another name and then renamed, so a test that sees
            // "record" sees it complete. "$0" comes first, which tells the two programs apart.
            testing::write_file(dir_ / name,
                                "#!/bin/sh\n"
                                "out=\"$(dirname \"$0\")/record\"\n"
                                "printf '%s|' \"$0\" \"$@\" > \"$out.tmp\"\n"
                                "mv \"$out.tmp\" \"$out\"\n");
            fs::permissions(dir_ / name, fs::perms::owner_all);
        }
    }

    // Waits because the launch may return before the script has written its record. The record is
    // removed afterwards, so that a second launch in the same test is not answered by the first
    // one's arguments.
    std::string record() {
        EXPECT_TRUE(testing::wait_until([&] { return fs::exists(dir_ / "record"); }));
        std::string text = testing::read_file(dir_ / "record");
        fs::remove(dir_ / "record");
        return text;
    }

    testing::TempDir dir_;
    // Declared after dir_, whose path it needs. The directory comes first so that its xdg-open is
    // found before an installed one; the old value stays for the tools the scripts call.
    testing::ScopedEnv path_{"PATH", dir_.path().string() + ":" + std::getenv("PATH")};
};

TEST_F(Launch, StartsTheConfiguredEditor) {
    const fs::path copy = dir_ / "s1-2" / "main.c";
    // The program's path is quoted in case the temporary directory has a blank in its name.
    ASSERT_TRUE(launch_external_editor("\"" + (dir_ / "editor").string() + "\" --line 3 {file}", copy));
    EXPECT_EQ(record(), (dir_ / "editor").string() + "|--line|3|" + copy.string() + "|");
}

TEST_F(Launch, ABlankCommandOpensTheDefaultProgram) {
    const fs::path copy = dir_ / "report.pdf";
    ASSERT_TRUE(launch_external_editor(" \t", copy));
    EXPECT_EQ(record(), (dir_ / "xdg-open").string() + "|" + copy.string() + "|");
}

TEST_F(Launch, TheDefaultProgramNeverGetsAFileItMightRun) {
    // These files are not created, so the refusal rests on the name alone. The ending is compared
    // without regard to case, as "tool.JAR" shows.
    for (const char* name : {"run.sh", "app.desktop", "tool.JAR", "setup.exe", "x.AppImage"}) {
        auto launched = launch_external_editor("", dir_ / name);
        ASSERT_FALSE(launched) << name;
        EXPECT_EQ(
            launched.error().render(),
            "«" + std::string(name) + "» может запуститься как программа: выберите внешний редактор в настройках");
    }
    // A configured editor still opens them.
    ASSERT_TRUE(launch_external_editor((dir_ / "editor").string(), dir_ / "run.sh"));
    EXPECT_EQ(record(), (dir_ / "editor").string() + "|" + (dir_ / "run.sh").string() + "|");
}

TEST_F(Launch, AProgramThatCannotStartNamesTheCommand) {
    // The quotes make an empty first word, so this command is not blank: it must fail to start and
    // not fall back to the default program.
    auto launched = launch_external_editor("'' {file}", dir_ / "a.txt");
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().outermost(), "не удалось запустить редактор «'' {file}»");
    auto missing = launch_external_editor("no-such-editor-here", dir_ / "a.txt");
    ASSERT_FALSE(missing);
    // The system's reason follows the outer message, which quotes the command as it was
    // configured.
    EXPECT_EQ(missing.error().render(),
              "не удалось запустить редактор «no-such-editor-here»: No such file or directory");
}

}  // namespace
}  // namespace skelvane::editor
