#pragma once
// The external editor setting as a program call: "{file}" stands for the
// local copy, words are split at Unicode white space, and apostrophes or
// double quotes group words. There is no escape character, so a backslash
// is an ordinary character and Windows paths need no doubling.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "platform/programs.hpp"

namespace skelvane::editor {

// Quotes open with ' or " and close with the same character; inside them
// everything else, white space and the other quote included, belongs to the
// word. A pair of quotes with nothing between gives an empty word, and a
// quote never closed runs to the end of the text.
std::vector<std::string> split_command_words(std::string_view command);

// The first word is the program, unchanged. In every further word each
// "{file}" becomes the local path; when no word held it, the path is
// appended as the last argument. Fails with "Команда редактора пуста" when
// the command has no words.
Result<platform::ProgramCall> build_editor_command(std::string_view command, const std::filesystem::path& file);

// Starts the editor of `command` on the file, or, when the command is blank,
// the desktop's default program for it. Returns once the program runs. The
// default program never gets a type it might run (.desktop, .sh, .jar, .exe
// and the like): that fails, asking for an editor in the settings.
Status launch_external_editor(std::string_view command, const std::filesystem::path& file);

}  // namespace skelvane::editor
