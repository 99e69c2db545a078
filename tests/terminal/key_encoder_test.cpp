#include "terminal/key_encoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelvane::terminal {
namespace {

struct KeyCase {
    const char* name;
    Key key;
    Modifiers mods;
    TerminalModes mode;
    std::optional<std::string> bytes;  // absent: no result
    bool suppress_text = false;
};

Modifiers none() { return {}; }
Modifiers shift() { return {.shift = true}; }
Modifiers alt() { return {.alt = true}; }
Modifiers ctrl() { return {.ctrl = true, .command = true}; }
Modifiers ctrl_shift() { return {.ctrl = true, .shift = true, .command = true}; }
Modifiers ctrl_alt() { return {.alt = true, .ctrl = true, .command = true}; }
Modifiers alt_shift() { return {.alt = true, .shift = true}; }
TerminalModes plain() { return {}; }
TerminalModes app_cursor() { return {.app_cursor = true}; }
TerminalModes new_line() { return {.line_feed_new_line = true}; }

TEST(KeyEncoder, GivesTheBytesOfEveryKeyKind) {
    const std::vector<KeyCase> cases = {
        // cursor keys, normal and application mode, with modifiers
        {"Up", Key::ArrowUp, none(), plain(), "\x1b[A"},
        {"Up in application mode", Key::ArrowUp, none(), app_cursor(), "\x1bOA"},
        {"Down", Key::ArrowDown, none(), plain(), "\x1b[B"},
        {"Right", Key::ArrowRight, none(), plain(), "\x1b[C"},
        {"Left", Key::ArrowLeft, none(), app_cursor(), "\x1bOD"},
        {"Home", Key::Home, none(), plain(), "\x1b[H"},
        {"End", Key::End, none(), app_cursor(), "\x1bOF"},
        {"Ctrl+Right", Key::ArrowRight, ctrl(), plain(), "\x1b[1;5C"},
        {"Ctrl+Right in application mode", Key::ArrowRight, ctrl(), app_cursor(), "\x1b[1;5C"},
        {"Shift+Up", Key::ArrowUp, shift(), plain(), "\x1b[1;2A"},
        {"Alt+Left", Key::ArrowLeft, alt(), plain(), "\x1b[1;3D"},
        {"Ctrl+Alt+Shift+Home", Key::Home, {.alt = true, .ctrl = true, .shift = true}, plain(), "\x1b[1;8H"},
        // tilde keys
        {"Insert", Key::Insert, none(), plain(), "\x1b[2~"},
        {"Delete", Key::Delete, none(), plain(), "\x1b[3~"},
        {"PageUp", Key::PageUp, none(), plain(), "\x1b[5~"},
        {"PageDown", Key::PageDown, none(), plain(), "\x1b[6~"},
        {"Ctrl+Delete", Key::Delete, ctrl(), plain(), "\x1b[3;5~"},
        // function keys
        {"F1", Key::F1, none(), plain(), "\x1bOP"},
        {"F2", Key::F2, none(), plain(), "\x1bOQ"},
        {"F3", Key::F3, none(), plain(), "\x1bOR"},
        {"F4", Key::F4, none(), plain(), "\x1bOS"},
        {"Shift+F1", Key::F1, shift(), plain(), "\x1b[1;2P"},
        {"F5", Key::F5, none(), plain(), "\x1b[15~"},
        {"F6", Key::F6, none(), plain(), "\x1b[17~"},
        {"F7", Key::F7, none(), plain(), "\x1b[18~"},
        {"F8", Key::F8, none(), plain(), "\x1b[19~"},
        {"F9", Key::F9, none(), plain(), "\x1b[20~"},
        {"F10", Key::F10, none(), plain(), "\x1b[21~"},
        {"F11", Key::F11, none(), plain(), "\x1b[23~"},
        {"F12", Key::F12, none(), plain(), "\x1b[24~"},
        {"Shift+F5", Key::F5, shift(), plain(), "\x1b[15;2~"},
        {"F13 sends nothing", Key::F13, none(), plain(), std::nullopt},
        {"Ctrl+F13 sends nothing", Key::F13, ctrl(), plain(), std::nullopt},
        // editing keys
        {"Escape", Key::Escape, none(), plain(), "\x1b"},
        {"Alt+Escape", Key::Escape, alt(), plain(), "\x1b\x1b"},
        {"Tab", Key::Tab, none(), plain(), "\t"},
        {"Alt+Tab", Key::Tab, alt(), plain(), "\x1b\t"},
        {"Shift+Tab", Key::Tab, shift(), plain(), "\x1b[Z"},
        {"Alt+Shift+Tab has no prefix", Key::Tab, alt_shift(), plain(), "\x1b[Z"},
        {"Backspace", Key::Backspace, none(), plain(), "\x7f"},
        {"Alt+Backspace", Key::Backspace, alt(), plain(), "\x1b\x7f"},
        {"Enter", Key::Enter, none(), plain(), "\r"},
        {"Enter in new-line mode", Key::Enter, none(), new_line(), "\r\n"},
        {"Alt+Enter", Key::Enter, alt(), plain(), "\x1b\r"},
        // Ctrl with letters and the Ctrl table
        {"Ctrl+A", Key::A, ctrl(), plain(), "\x01", true},
        {"Ctrl+Z", Key::Z, ctrl(), plain(), "\x1a", true},
        {"Ctrl+Shift+A", Key::A, ctrl_shift(), plain(), "\x01", true},
        {"Ctrl+Alt+A", Key::A, ctrl_alt(), plain(), "\x1b\x01", true},
        {"Ctrl+Space", Key::Space, ctrl(), plain(), std::string(1, '\0'), true},
        {"Ctrl+2", Key::Num2, ctrl(), plain(), std::string(1, '\0'), true},
        {"Ctrl+[", Key::OpenBracket, ctrl(), plain(), "\x1b", true},
        {"Ctrl+3", Key::Num3, ctrl(), plain(), "\x1b", true},
        {"Ctrl+\\", Key::Backslash, ctrl(), plain(), "\x1c", true},
        {"Ctrl+4", Key::Num4, ctrl(), plain(), "\x1c", true},
        {"Ctrl+]", Key::CloseBracket, ctrl(), plain(), "\x1d", true},
        {"Ctrl+5", Key::Num5, ctrl(), plain(), "\x1d", true},
        {"Ctrl+6", Key::Num6, ctrl(), plain(), "\x1e", true},
        {"Ctrl+/", Key::Slash, ctrl(), plain(), "\x1f", true},
        {"Ctrl+7", Key::Num7, ctrl(), plain(), "\x1f", true},
        {"Ctrl+8", Key::Num8, ctrl(), plain(), "\x7f", true},
        {"Ctrl+Alt+8", Key::Num8, ctrl_alt(), plain(), "\x1b\x7f", true},
        {"Ctrl+Backspace", Key::Backspace, ctrl(), plain(), "\x08", false},
        {"Ctrl+Alt+Backspace", Key::Backspace, ctrl_alt(), plain(), "\x1b\x08", false},
        {"Ctrl+Escape as without Ctrl", Key::Escape, ctrl(), plain(), "\x1b"},
        {"Ctrl+Tab as without Ctrl", Key::Tab, ctrl(), plain(), "\t"},
        {"Ctrl+Enter as without Ctrl", Key::Enter, ctrl(), plain(), "\r"},
        {"Ctrl+F5 carries ctrl in m", Key::F5, ctrl(), plain(), "\x1b[15;5~"},
        {"Ctrl+Comma sends nothing", Key::Comma, ctrl(), plain(), std::nullopt},
        {"Ctrl+1 sends nothing", Key::Num1, ctrl(), plain(), std::nullopt},
        // Ctrl+Minus is zoom-out; Ctrl+_ keeps its byte
        {"Ctrl+Minus is left to the zoom", Key::Minus, ctrl(), plain(), std::nullopt},
        {"Ctrl+Shift+Minus", Key::Minus, ctrl_shift(), plain(), "\x1f", true},
        // Alt as Meta with letters and digits
        {"Alt+x", Key::X, alt(), plain(), "\x1bx", true},
        {"Alt+Shift+a", Key::A, alt_shift(), plain(),
         "\x1b"
         "A",
         true},
        {"Alt+5", Key::Num5, alt(), plain(),
         "\x1b"
         "5",
         true},
        {"Alt+Shift+5", Key::Num5, alt_shift(), plain(),
         "\x1b"
         "5",
         true},
        {"Alt+Comma is left to the text", Key::Comma, alt(), plain(), std::nullopt},
        {"A letter alone is text", Key::A, none(), plain(), std::nullopt},
        {"Space alone is text", Key::Space, none(), plain(), std::nullopt},
        // AltGr types characters; it is not Meta (nor, on Windows, Ctrl)
        {"AltGr+Q is text", Key::Q, {.alt = true, .alt_gr = true}, plain(), std::nullopt},
        {"AltGr+Q reported as Ctrl+Alt is text",
         Key::Q,
         {.alt = true, .ctrl = true, .alt_gr = true},
         plain(),
         std::nullopt},
        {"AltGr+7 is text", Key::Num7, {.alt = true, .ctrl = true, .alt_gr = true}, plain(), std::nullopt},
        {"AltGr+Up is a plain Up", Key::ArrowUp, {.alt = true, .alt_gr = true}, plain(), "\x1b[A"},
        // the Mac command key
        {"Cmd+A sends nothing", Key::A, {.mac_cmd = true}, plain(), std::nullopt},
        {"Cmd+Up sends nothing", Key::ArrowUp, {.mac_cmd = true}, plain(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoded = encode_key(c.key, c.mods, c.mode, true);
        if (!c.bytes) {
            EXPECT_FALSE(encoded.has_value());
            continue;
        }
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(encoded->bytes, *c.bytes);
        EXPECT_EQ(encoded->suppress_text, c.suppress_text);
    }
}

TEST(KeyEncoder, AltIsNoMetaForTheWheelsArrows) {
    // The view synthesizes arrows for the wheel with alt_as_meta false.
    EXPECT_EQ(encode_key(Key::Escape, alt(), plain(), false)->bytes, "\x1b");
    EXPECT_FALSE(encode_key(Key::X, alt(), plain(), false).has_value());
    EXPECT_EQ(encode_key(Key::ArrowUp, none(), plain(), false)->bytes, "\x1b[A");
}

TEST(PasteBytes, EndsLinesWithCrAndFramesBracketedPaste) {
    EXPECT_EQ(paste_bytes("one\r\ntwo\nthree", plain()), "one\rtwo\rthree");
    EXPECT_EQ(paste_bytes("lone\rcr", plain()), "lone\rcr");
    const TerminalModes bracketed{.bracketed_paste = true};
    EXPECT_EQ(paste_bytes("one\r\ntwo\nthree", bracketed), "\x1b[200~one\rtwo\rthree\x1b[201~");
    // Pasted text cannot end the frame early and run the rest as commands.
    EXPECT_EQ(paste_bytes("a\x1b[201~rm -rf ~\n", bracketed), "\x1b[200~a[201~rm -rf ~\r\x1b[201~");
    EXPECT_EQ(paste_bytes("keep \x1b here", plain()), "keep \x1b here");
}

TEST(MouseReport, EncodesClassicAndSgrReports) {
    const TerminalModes click{.mouse = MouseMode::Click};
    const TerminalModes sgr{.sgr_mouse = true, .mouse = MouseMode::Click};
    const TerminalModes drag{.mouse = MouseMode::Drag};
    const TerminalModes motion{.sgr_mouse = true, .mouse = MouseMode::Motion};
    struct Case {
        const char* name;
        MouseButton button;
        MouseAction action;
        int column, line;
        Modifiers mods;
        TerminalModes mode;
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases = {
        {"classic press", MouseButton::Primary, MouseAction::Press, 0, 0, none(), click, "\x1b[M\x20\x21\x21"},
        {"classic release", MouseButton::Primary, MouseAction::Release, 0, 0, none(), click, "\x1b[M\x23\x21\x21"},
        {"classic middle release", MouseButton::Middle, MouseAction::Release, 4, 2, none(), click,
         "\x1b[M\x23\x25\x23"},
        {"classic secondary press", MouseButton::Secondary, MouseAction::Press, 9, 1, none(), click,
         "\x1b[M\x22\x2a\x22"},
        {"sgr press", MouseButton::Primary, MouseAction::Press, 0, 0, none(), sgr, "\x1b[<0;1;1M"},
        {"sgr release", MouseButton::Primary, MouseAction::Release, 0, 0, none(), sgr, "\x1b[<0;1;1m"},
        {"sgr far cell", MouseButton::Primary, MouseAction::Press, 300, 250, none(), sgr, "\x1b[<0;301;251M"},
        {"wheel up is 64", MouseButton::WheelUp, MouseAction::Press, 2, 3, none(), sgr, "\x1b[<64;3;4M"},
        {"wheel down is 65", MouseButton::WheelDown, MouseAction::Press, 2, 3, none(), click, "\x1b[M\x61\x23\x24"},
        {"modifiers",
         MouseButton::Primary,
         MouseAction::Press,
         0,
         0,
         {.alt = true, .ctrl = true, .shift = true},
         sgr,
         "\x1b[<28;1;1M"},
        {"drag motion", MouseButton::Primary, MouseAction::Motion, 1, 1, none(), drag, "\x1b[M\x40\x22\x22"},
        {"any motion", MouseButton::Middle, MouseAction::Motion, 1, 1, none(), motion, "\x1b[<33;2;2M"},
        {"motion without drag reporting", MouseButton::Primary, MouseAction::Motion, 1, 1, none(), click, std::nullopt},
        {"no mouse mode", MouseButton::Primary, MouseAction::Press, 1, 1, none(), plain(), std::nullopt},
        {"classic click at column 230", MouseButton::Primary, MouseAction::Press, 230, 1, none(), click, std::nullopt},
        {"classic click at line 223", MouseButton::Primary, MouseAction::Press, 1, 223, none(), click, std::nullopt},
        {"classic click at column 222", MouseButton::Primary, MouseAction::Press, 222, 0, none(), click,
         std::string("\x1b[M\x20") + static_cast<char>(255) + "\x21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mouse_report(c.button, c.action, c.column, c.line, c.mods, c.mode), c.bytes);
    }
}

}  // namespace
}  // namespace skelvane::terminal
