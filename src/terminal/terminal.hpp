#pragma once
// One session's terminal emulator.
//
// Shell output goes through our input filter (input_filter.hpp) into
// libvterm's parser and state layer, which interpret it (cursor movement,
// modes, replies to queries) and report glyphs, scrolls and erases to our
// own grid (grid.hpp): a ring of lines where a full-screen scroll costs one
// cleared line, with the scrollback in the same ring. libvterm's own screen
// layer moves every cell on each scroll and is not used.
//
// Everything runs on the UI thread. What the emulator asks of the session
// (replies for the shell, a new title, a clipboard store, the bell) is kept
// in an event list that the session drains after feeding.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/cell.hpp"
#include "terminal/color_table.hpp"
#include "terminal/grid.hpp"
#include "terminal/modes.hpp"
#include "terminal/selection.hpp"

namespace skelvane::terminal {

// What the session has to do after feeding.
namespace term_action {
struct Write {  // bytes for the shell: replies to queries
    std::string bytes;
    bool operator==(const Write&) const = default;
};
struct Title {
    std::string text;
    bool operator==(const Title&) const = default;
};
struct Bell {
    bool operator==(const Bell&) const = default;
};
struct Clipboard {  // text to put on the clipboard
    std::string text;
    bool operator==(const Clipboard&) const = default;
};
}  // namespace term_action
using TermAction = std::variant<term_action::Write, term_action::Title, term_action::Bell, term_action::Clipboard>;

struct CursorView {
    GridPoint position;  // on the screen: line 0 is the screen's top row
    CursorShape shape = CursorShape::Block;
    bool visible = true;
    bool blinking = true;
};

// One row as the view paints it.
struct LineView {
    const Line* line = nullptr;
    std::span<const Cell> cells() const { return line->cells; }
    std::u32string_view marks_at(std::size_t column) const { return line->marks_at(column); }
};

// How long a synchronized update (mode 2026) may hold the last frame.
inline constexpr std::chrono::milliseconds kSynchronizedUpdateLimit{150};

class Terminal {
public:
    // At least 2 columns and 1 row.
    Terminal(std::size_t columns, std::size_t rows, std::size_t scrollback_lines);
    ~Terminal();
    Terminal(Terminal&&) noexcept;
    Terminal& operator=(Terminal&&) noexcept;

    // ---- input ----
    // Interprets shell output; a sequence cut by the end of `bytes` is
    // completed by the next call.
    void feed(std::string_view bytes);
    // Output waiting to be fed: a session queues what arrives and feeds a
    // bounded share each frame, so that a flood never stalls the window.
    void queue_output(std::string_view bytes);
    std::size_t queued_bytes() const;
    // Feeds queued output until none is left or `budget` has passed; true
    // when some is left.
    bool feed_queued(std::chrono::steady_clock::duration budget);

    // Everything the emulator asked for since the last call, in order;
    // replies that follow each other are joined into one Write.
    std::vector<TermAction> drain_events();

    // ---- size and history ----
    std::size_t columns() const;
    std::size_t rows() const;
    // Applies the minimums; false when the size stays the same. Wrapped
    // lines are rewrapped and the cursor stays on its text.
    bool resize(std::size_t columns, std::size_t rows);
    void set_scrollback(std::size_t lines);
    std::size_t history_size() const;

    // ---- what the view shows ----
    int display_offset() const;
    // Positive scrolls towards older lines; clamped to the history.
    void scroll_display(int lines);
    void scroll_to_bottom();
    // Row 0 is the top of the view: history while scrolled back. While a
    // synchronized update is held, the frame from before it.
    LineView visible_line(int row) const;
    // The live grid: lines from -history_size() to rows() - 1.
    const Line& line(int grid_line) const;
    CursorView cursor() const;
    const ColorTable& colors() const;
    const TerminalModes& modes() const;
    const std::optional<std::string>& title() const;
    // The view reports its keyboard focus (focus reports to the application).
    void set_focused(bool focused);
    bool focused() const;

    // ---- synchronized update ----
    bool holding_frame() const;
    // When the held frame must be let go, to ask for a repaint then.
    std::optional<std::chrono::steady_clock::time_point> hold_deadline() const;
    void release_overdue_frame(std::chrono::steady_clock::time_point now);

    // ---- selection ----
    void start_selection(SelectionType type, GridPoint point, Side side);
    void update_selection(GridPoint point, Side side);
    void clear_selection();
    std::optional<SelectionRange> selection() const;
    // UTF-8; trailing blanks of each line dropped, lines joined with "\n"
    // except where the text wrapped.
    std::string selection_text() const;

    // ---- search ----
    // Case-insensitive search for the literal text from the selection (or
    // the start or end of the buffer) in one direction, wrapping around; a
    // match becomes the selection and is scrolled into view.
    bool search(std::string_view text, bool backward);

    // Bytes held by the grids, for the benchmark's memory figures.
    std::size_t memory_bytes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The operations under the names the sessions and the view use.
Terminal new_terminal(std::size_t columns, std::size_t rows, std::size_t scrollback_lines);
inline void feed_terminal(Terminal& terminal, std::string_view bytes) { terminal.feed(bytes); }
inline std::vector<TermAction> drain_terminal_events(Terminal& terminal) { return terminal.drain_events(); }
inline bool resize_terminal(Terminal& terminal, std::size_t columns, std::size_t rows) {
    return terminal.resize(columns, rows);
}
inline void apply_scrollback(Terminal& terminal, std::size_t lines) { terminal.set_scrollback(lines); }
inline void scroll_to_bottom(Terminal& terminal) { terminal.scroll_to_bottom(); }
inline bool search_terminal(Terminal& terminal, std::string_view text, bool backward) {
    return terminal.search(text, backward);
}

}  // namespace skelvane::terminal
