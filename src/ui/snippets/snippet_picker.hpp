#pragma once
// The snippet picker: the pop-up under a session's "⚡ Сниппеты…" button.
// The user narrows the list by typing and clicks a snippet; the window then
// types its command into the active session, or into every connected one.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/snippets.hpp"
#include "ui/style/color.hpp"

namespace skelvane::ui::snippets {

// A snippet picked in this frame, or the manager asked for.
struct SnippetPick {
    enum class Kind { Send, OpenManager };
    Kind kind = Kind::Send;
    std::string command;
    bool run = false;
    bool to_all = false;
};

// The body of the pop-up for one frame; `search` and `to_all` live in the
// window from frame to frame. A pick or "Управлять…" closes the pop-up.
std::optional<SnippetPick> show_snippet_picker(std::string& search, std::span<const config::Snippet> snippets,
                                               std::size_t connected_sessions, bool& to_all, Rgba text, Rgba muted);

// What the shell receives: the command with each line feed sent as a
// carriage return, and one more carriage return to run it.
std::string snippet_input_bytes(std::string_view command, bool run);

// The first line (a carriage return before its line feed dropped), cut to
// `max_chars` characters with "…" as the last one.
std::string first_line_ellipsized(std::string_view text, std::size_t max_chars);

}  // namespace skelvane::ui::snippets
