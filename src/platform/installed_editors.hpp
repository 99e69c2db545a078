#pragma once
// Text editors installed on this computer, offered for the external editor
// setting: each with a display name and a ready command in which "{file}"
// stands for the file to edit.
//
// Every platform has a table of well-known editors, each a program path
// relative to a search folder. The first folder holding a program file
// wins, and the first editor of a display name wins, so earlier rows are
// preferred. Editors that run in a terminal are offered only when a
// terminal emulator is found, and start through it.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skelvane::platform {

struct InstalledEditor {
    std::string name;
    std::string command;
    bool operator==(const InstalledEditor&) const = default;
};

struct KnownEditor {
    std::string_view name;  // Russian where the name is a description; translated when offered
    std::string_view relative_path;
    bool in_terminal = false;
};

// A terminal emulator and the words after which it runs a program with its
// arguments ("-e", "--"); empty when the program simply follows.
struct KnownTerminal {
    std::string_view relative_path;
    std::string_view run_words;
};

struct EditorTable {
    std::span<const KnownEditor> editors;
    std::span<const KnownTerminal> terminals;
};

// This platform's table.
const EditorTable& editor_table();

// The folders to search: SKELVANE_EDITOR_SEARCH_DIRS split on ':' when it
// is set (empty entries stay, meaning the current folder), else the
// folders of PATH followed by the usual places of programs.
std::vector<std::filesystem::path> editor_search_dirs();

// A regular file after following links, which this user may run.
bool is_program_file(const std::filesystem::path& path);

std::vector<InstalledEditor> find_editors(std::span<const std::filesystem::path> folders,
                                          const EditorTable& table = editor_table());

// Appends the pair unless an editor of that exact name is already listed.
void add_editor_if_new(std::vector<InstalledEditor>& editors, std::string name, std::string command);

}  // namespace skelvane::platform
