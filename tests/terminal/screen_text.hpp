#pragma once
// Reading a terminal's grid back as text, for the tests.
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "terminal/terminal.hpp"
#include "terminal/utf8.hpp"

namespace skelvane::terminal::testing {

// A line of the live grid, blanks at its end dropped; wide characters once.
inline std::string line_text(const Line& line) {
    std::string out;
    for (std::size_t c = 0; c < line.cells.size(); ++c) {
        const Cell& cell = line.cells[c];
        if (cell.has(CellFlags::wide_spacer)) continue;
        append_utf8(out, cell.ch == 0 ? U' ' : cell.ch);
        for (char32_t m : line.marks_at(c)) append_utf8(out, m);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

inline std::string row_text(const Terminal& t, int grid_line) { return line_text(t.line(grid_line)); }

// Every screen row.
inline std::vector<std::string> screen(const Terminal& t) {
    std::vector<std::string> rows;
    for (int r = 0; r < static_cast<int>(t.rows()); ++r) rows.push_back(row_text(t, r));
    return rows;
}

// History and screen, oldest first.
inline std::vector<std::string> all_lines(const Terminal& t) {
    std::vector<std::string> lines;
    for (int l = -static_cast<int>(t.history_size()); l < static_cast<int>(t.rows()); ++l)
        lines.push_back(row_text(t, l));
    return lines;
}

inline const Cell& cell(const Terminal& t, int line, int column) {
    return t.line(line).cells[static_cast<std::size_t>(column)];
}

// The Write actions' bytes, joined; other actions are left out.
inline std::string replies(std::vector<TermAction> actions) {
    std::string out;
    for (auto& a : actions)
        if (auto* w = std::get_if<term_action::Write>(&a)) out += w->bytes;
    return out;
}

// Everything a terminal shows and reports, to compare two of them.
struct Snapshot {
    std::vector<std::vector<Cell>> cells;  // history and screen, oldest first
    std::vector<std::vector<CombiningMarks>> marks;
    std::vector<bool> continuation;
    GridPoint cursor;
    bool cursor_visible = true;
    TerminalModes modes;
    std::string events;
    bool operator==(const Snapshot&) const = default;
};

// Takes the terminal's events too.
inline Snapshot snapshot(Terminal& t) {
    Snapshot s;
    for (int l = -static_cast<int>(t.history_size()); l < static_cast<int>(t.rows()); ++l) {
        s.cells.push_back(t.line(l).cells);
        s.marks.push_back(t.line(l).marks);
        s.continuation.push_back(t.line(l).continuation);
    }
    s.cursor = t.cursor().position;
    s.cursor_visible = t.cursor().visible;
    s.modes = t.modes();
    for (auto& a : drain_terminal_events(t)) {
        std::visit(
            [&](auto& action) {
                using A = std::decay_t<decltype(action)>;
                if constexpr (std::is_same_v<A, term_action::Write>) s.events += "W:" + action.bytes + "|";
                if constexpr (std::is_same_v<A, term_action::Title>) s.events += "T:" + action.text + "|";
                if constexpr (std::is_same_v<A, term_action::Clipboard>) s.events += "C:" + action.text + "|";
                if constexpr (std::is_same_v<A, term_action::Bell>) s.events += "B|";
            },
            a);
    }
    return s;
}

}  // namespace skelvane::terminal::testing
