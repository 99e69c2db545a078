/*
 * Turns the editor setting and a local file into a running program. A blank setting goes to the
 * desktop's default program after a check of the extension; otherwise the setting is split into
 * words, the path is put in, and the call is started. Splitting comes before the path goes in, so
 * white space or quotes in the path can't break it into several arguments.
 */
#include "editor/editor_command.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::editor {
namespace {

constexpr std::string_view FILE_PLACEHOLDER = "{file}";

// `from` must not be empty, or the search would hit at `pos` forever. Each search resumes after
// the hit in `text`, so a "{file}" inside the inserted path is not expanded again.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Types that the desktop's default program may run instead of showing: a
// copy of a remote file must never start a program that way.
constexpr std::string_view RUNNABLE_EXTENSIONS[] = {"appimage", "bash", "bat", "cmd", "com", "csh", "desktop", "exe",
                                                    "jar",      "ksh",  "msi", "run", "scr", "sh",  "zsh"};

bool runnable_by_default_program(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The extension keeps its dot, so fewer than two characters means no extension or a lone dot:
    // "notes" and "notes." both end here.
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::ranges::find(RUNNABLE_EXTENSIONS, extension) != std::end(RUNNABLE_EXTENSIONS);
}

}  // namespace

std::vector<std::string> split_command_words(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: `a "" b` gives three words, while a run of
    // white space adds none.
    bool present = false;
    std::optional<char> quote;
    std::size_t pos = 0;
    while (pos < command.size()) {
        const std::size_t next = next_char_offset(command, pos);
        const std::string_view character = command.substr(pos, next - pos);
        pos = next;
        if (quote) {
            if (character.size() == 1 && character[0] == *quote)
                quote.reset();
            else
                word += character;
            continue;
        }
        if (is_white_space(code_point_at(character, 0)) && is_valid_utf8(character)) {
            if (present) words.push_back(std::exchange(word, {}));
            present = false;
        } else if (character == "'" || character == "\"") {
            // A quote does not end the word it stands in, so `x="a b"c` gives the one word `x=a
            // bc`.
            quote = character[0];
            present = true;
        } else {
            word += character;
            present = true;
        }
    }
    if (present) words.push_back(std::move(word));
    return words;
}

Result<platform::ProgramCall> build_editor_command(std::string_view command, const std::filesystem::path& file) {
    std::vector<std::string> words = split_command_words(command);
    if (words.empty()) return fail(i18n::tr("Команда редактора пуста"));
    // Only later words are searched, so a "{file}" in the program's own name stays and the path is
    // still appended.
    platform::ProgramCall call{std::move(words.front()), {}};
    bool placed = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].find(FILE_PLACEHOLDER) != std::string::npos) {
            call.arguments.push_back(replace_all(words[i], FILE_PLACEHOLDER, file.string()));
            placed = true;
        } else {
            call.arguments.push_back(std::move(words[i]));
        }
    }
    if (!placed) call.arguments.push_back(file.string());
    return call;
}

Status launch_external_editor(std::string_view command, const std::filesystem::path& file) {
    if (trim_white_space(command).empty()) {
        // Checked on this branch only: a configured editor receives the path as an argument,
        // whatever the file's extension.
        if (runnable_by_default_program(file))
            return fail(i18n::tr("«{name}» может запуститься как программа: выберите внешний редактор в настройках",
                                 {{"name", quoted_name(file.filename().string())}}));
        return with_context(platform::open_with_default_program(file), [&] {
            return i18n::tr("не удалось открыть {path}", {{"path", quoted_name(file.string())}});
        });
    }
    auto call = build_editor_command(command, file);
    if (!call) return std::unexpected(std::move(call.error()));
    auto started = platform::start_program(*call);
    if (!started)
        return std::unexpected(
            std::move(started.error())
                .context(i18n::tr("не удалось запустить редактор «{template}»", {{"template", std::string(command)}})));
    return {};
}

}  // namespace skelvane::editor
