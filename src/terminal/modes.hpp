#pragma once
// The terminal modes that input encoding and the view depend on.
#include <cstdint>

namespace skelvane::terminal {

enum class MouseMode : std::uint8_t {
    None,
    Click,   // presses and releases (1000)
    Drag,    // and motion while a button is down (1002)
    Motion,  // and all motion (1003)
};

enum class CursorShape : std::uint8_t { Block, Underline, Beam };

struct TerminalModes {
    bool app_cursor = false;          // DECCKM: cursor keys send ESC O
    bool app_keypad = false;          // DECKPAM / DECNKM
    bool line_feed_new_line = false;  // LNM: Enter sends CR LF
    bool bracketed_paste = false;     // 2004
    bool sgr_mouse = false;           // 1006: mouse reports in the SGR form
    bool alternate_scroll = true;     // 1007: the wheel sends arrows on the alternate screen
    MouseMode mouse = MouseMode::None;
    bool focus_reports = false;  // 1004
    bool alt_screen = false;
    bool reverse_video = false;  // DECSCNM

    bool mouse_reporting() const { return mouse != MouseMode::None; }
    bool operator==(const TerminalModes&) const = default;
};

}  // namespace skelvane::terminal
