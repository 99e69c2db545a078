#include "platform/installed_editors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fixtures/scoped_env.hpp"
#include "fixtures/temp_dir.hpp"

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void make_program(const fs::path& path, fs::perms mode = fs::perms::owner_all) {
    testing::write_file(path, "#!/bin/sh\n");
    fs::permissions(path, mode);
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(InstalledEditors, SearchFoldersComeFromTheVariableSplitOnColons) {
    {
        testing::ScopedEnv dirs("SKELVANE_EDITOR_SEARCH_DIRS", "/opt/a::/opt/b c");
        EXPECT_EQ(editor_search_dirs(), (std::vector<fs::path>{"/opt/a", "", "/opt/b c"}));
    }
    {
        testing::ScopedEnv dirs("SKELVANE_EDITOR_SEARCH_DIRS", "");
        EXPECT_EQ(editor_search_dirs(), (std::vector<fs::path>{""}));
    }
    testing::ScopedEnv dirs("SKELVANE_EDITOR_SEARCH_DIRS", std::nullopt);
    testing::ScopedEnv path("PATH", "/usr/bin::/custom/bin:/usr/bin");
    testing::ScopedEnv home("HOME", "/home/u");
    // PATH first (no empty entry, no repeats), then the usual places.
    EXPECT_EQ(editor_search_dirs(),
              (std::vector<fs::path>{"/usr/bin", "/custom/bin", "/usr/local/bin", "/bin", "/snap/bin",
                                     "/var/lib/flatpak/exports/bin", "/home/u/.local/bin",
                                     "/home/u/.local/share/flatpak/exports/bin"}));
}

TEST(InstalledEditors, FirstFolderAndFirstNameWin) {
    TempDir tree;
    make_program(tree / "one/subl");
    make_program(tree / "two/code");
    make_program(tree / "one/code");
    make_program(tree / "two/com.visualstudio.code");  // a second source of the same name
    make_program(tree / "two/gnome-text-editor");
    const std::vector<fs::path> folders{tree / "one", tree / "two"};
    EXPECT_EQ(find_editors(folders),
              (std::vector<InstalledEditor>{
                  {"Visual Studio Code", quoted(tree / "one/code") + " {file}"},
                  {"Sublime Text", quoted(tree / "one/subl") + " {file}"},
                  {"Текстовый редактор GNOME", quoted(tree / "two/gnome-text-editor") + " {file}"},
              }));
}

TEST(InstalledEditors, OnlyRunnableRegularFilesAfterLinksCount) {
    TempDir tree;
    fs::create_directories(tree / "bin/code");                                       // a folder
    make_program(tree / "bin/zed", fs::perms::owner_read | fs::perms::owner_write);  // not runnable
    make_program(tree / "real/kate");
    fs::create_symlink(tree / "real/kate", tree / "bin/kate");  // a link to a program
    fs::create_symlink(tree / "nowhere", tree / "bin/geany");   // a dangling link
    const std::vector<fs::path> folders{tree / "bin"};
    EXPECT_EQ(find_editors(folders), (std::vector<InstalledEditor>{{"Kate", quoted(tree / "bin/kate") + " {file}"}}));
    EXPECT_TRUE(find_editors(std::vector<fs::path>{tree / "empty"}).empty());
}

TEST(InstalledEditors, TerminalEditorsStartThroughTheFirstTerminalFound) {
    TempDir tree;
    make_program(tree / "bin/vim");
    make_program(tree / "bin/nano");
    const std::vector<fs::path> folders{tree / "bin"};
    EXPECT_TRUE(find_editors(folders).empty());  // no terminal: nothing to run them in

    make_program(tree / "bin/xterm");
    make_program(tree / "bin/gnome-terminal");
    const std::string terminal = quoted(tree / "bin/gnome-terminal") + " -- ";
    EXPECT_EQ(find_editors(folders), (std::vector<InstalledEditor>{
                                         {"Vim", terminal + quoted(tree / "bin/vim") + " {file}"},
                                         {"nano", terminal + quoted(tree / "bin/nano") + " {file}"},
                                     }));
}

TEST(InstalledEditors, PathsWithQuotesAndTheCurrentFolder) {
    TempDir tree;
    make_program(tree / "say \"hi\"/code");
    make_program(tree / "it's \"odd\"/kate");
    make_program(tree / "cwd/zed");
    const std::vector<fs::path> folders{tree / "say \"hi\"", tree / "it's \"odd\"", ""};
    const fs::path previous = fs::current_path();
    fs::current_path(tree / "cwd");
    auto editors = find_editors(folders);
    fs::current_path(previous);
    // A double quote in the path: apostrophes instead. Both: not expressible.
    // The current folder's program gets its full path.
    EXPECT_EQ(editors, (std::vector<InstalledEditor>{
                           {"Visual Studio Code", "'" + (tree / "say \"hi\"/code").string() + "' {file}"},
                           {"Zed", quoted(tree / "cwd/zed") + " {file}"},
                       }));
}

TEST(InstalledEditors, AddIfNewKeepsTheFirstOfAName) {
    std::vector<InstalledEditor> editors;
    add_editor_if_new(editors, "Zed", "a {file}");
    add_editor_if_new(editors, "Zed", "b {file}");
    add_editor_if_new(editors, "zed", "c {file}");
    EXPECT_EQ(editors, (std::vector<InstalledEditor>{{"Zed", "a {file}"}, {"zed", "c {file}"}}));
}

}  // namespace
}  // namespace skelvane::platform
