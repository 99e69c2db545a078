#pragma once
// Keys, pastes and mouse actions as the bytes an xterm-compatible
// application expects. Pure functions of their arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/modes.hpp"

namespace skelvane::terminal {

// The keys the view hands on (from the GUI toolkit's key set).
enum class Key : std::uint8_t {
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Escape,
    Tab,
    Backspace,
    Enter,
    Space,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Minus,
    Plus,
    Equals,
    OpenBracket,
    CloseBracket,
    Backslash,
    Slash,
    Comma,
    Period,
    Semicolon,
    Quote,
    Backtick,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    F21,
    F22,
    F23,
    F24,
    F25,
    F26,
    F27,
    F28,
    F29,
    F30,
    F31,
    F32,
    F33,
    F34,
    F35,
};

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;  // the Mac command key
    bool command = false;  // ctrl outside the Mac
    // The Alt (and, on Windows, the Ctrl) come from AltGr, the key that
    // types a layout's third characters ("@" on a German "Q"): they are not
    // modifiers of the key, whose character arrives as text.
    bool alt_gr = false;
};

struct EncodedKey {
    std::string bytes;
    // The view drops the text event that the same key press produces.
    bool suppress_text = false;
    bool operator==(const EncodedKey&) const = default;
};

// Absent when the key sends nothing (its character, if any, arrives as text).
std::optional<EncodedKey> encode_key(Key key, Modifiers mods, const TerminalModes& mode, bool alt_as_meta);

std::string alt_prefix(bool meta, std::string bytes);
// ESC O c / ESC [ c without modifiers, ESC [ 1 ; m c with them.
std::string cursor_key_seq(Modifiers mods, const TerminalModes& mode, char final);
std::string ss3_key_seq(Modifiers mods, char final);
std::string tilde_key_seq(Modifiers mods, int code);
std::optional<char> key_letter(Key key);

// Line ends become CR; in bracketed-paste mode the text is framed and any
// ESC in it dropped, so that pasted text cannot end the frame.
std::string paste_bytes(std::string_view text, const TerminalModes& mode);

enum class MouseButton : std::uint8_t { Primary = 0, Middle = 1, Secondary = 2, WheelUp = 3, WheelDown = 4 };
enum class MouseAction : std::uint8_t { Press, Release, Motion };

// Columns and lines are 0-based cells of the screen. Absent when the
// application did not ask for this kind of report, or (classic encoding)
// when the cell is too far out to be encoded.
std::optional<std::string> mouse_report(MouseButton button, MouseAction action, int column, int line, Modifiers mods,
                                        const TerminalModes& mode);

}  // namespace skelvane::terminal
