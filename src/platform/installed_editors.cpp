#include "platform/installed_editors.hpp"

#include <algorithm>
#include <optional>

#include "core/error.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::platform {
namespace {

// The first program file at `relative` under one of the folders, made
// absolute so that it never depends on a later lookup in PATH.
std::optional<std::filesystem::path> find_program(std::span<const std::filesystem::path> folders,
                                                  std::string_view relative) {
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path candidate = folder / relative;
        if (!is_program_file(candidate)) continue;
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
        return error ? candidate : absolute;
    }
    return std::nullopt;
}

// One word of a command: the path in double quotes, or in apostrophes when
// it holds a double quote. Commands have no escapes, so a path holding both
// cannot be written and is not offered.
std::optional<std::string> quoted(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    return std::nullopt;
}

// The command that starts a terminal program: the terminal, its run words,
// then the program.
std::optional<std::string> terminal_prefix(std::span<const std::filesystem::path> folders,
                                           std::span<const KnownTerminal> terminals) {
    for (const KnownTerminal& terminal : terminals) {
        auto found = find_program(folders, terminal.relative_path);
        if (!found) continue;
        auto word = quoted(*found);
        if (!word) continue;
        return terminal.run_words.empty() ? *word : *word + " " + std::string(terminal.run_words);
    }
    return std::nullopt;
}

}  // namespace

std::vector<InstalledEditor> find_editors(std::span<const std::filesystem::path> folders, const EditorTable& table) {
    std::vector<InstalledEditor> editors;
    std::optional<std::optional<std::string>> terminal;  // looked up once, when first needed
    for (const KnownEditor& known : table.editors) {
        auto found = find_program(folders, known.relative_path);
        if (!found) continue;
        auto program = quoted(*found);
        if (!program) continue;
        std::string command = *program + " {file}";
        if (known.in_terminal) {
            if (!terminal) terminal = terminal_prefix(folders, table.terminals);
            if (!*terminal) continue;
            command = **terminal + " " + command;
        }
        add_editor_if_new(editors, i18n::tr(known.name), std::move(command));
    }
    return editors;
}

void add_editor_if_new(std::vector<InstalledEditor>& editors, std::string name, std::string command) {
    if (std::ranges::any_of(editors, [&](const InstalledEditor& e) { return e.name == name; })) return;
    editors.push_back({std::move(name), std::move(command)});
}

}  // namespace skelvane::platform
