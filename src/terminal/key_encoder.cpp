/*
 * Turns keys, pastes and mouse actions into the byte strings an xterm-compatible program reads.
 * encode_key first strips the modifiers that AltGr brings along, then tries the Ctrl bytes, the
 * keys with fixed sequences and finally the Alt prefix, and the first stage that knows the key
 * wins. The sequence builders put a modifier parameter in the bytes when a modifier is held and
 * use a shorter form when none is. No state is kept: what depends on the application comes in
 * through TerminalModes. An empty optional means that nothing is to be sent.
 */
#include "terminal/key_encoder.hpp"

namespace skelvane::terminal {

namespace {

constexpr char kEsc = '\x1b';

// AltGr is neither Alt nor Ctrl for the key it is held with.
Modifiers effective(Modifiers mods) {
    // Runs before anything looks at the modifiers. AltGr+Q that arrives with alt and ctrl set
    // would otherwise be encoded as Ctrl+Q, and the character it types would be suppressed.
    if (mods.alt_gr) {
        mods.alt = false;
        mods.ctrl = false;
        mods.command = false;
    }
    return mods;
}

// xterm's modifier number, a bit mask plus one: Shift+Ctrl gives 1 + 1 + 4 = 6, and 1 means no
// modifier, which the callers test for to pick the short form.
int modifier_parameter(Modifiers mods) { return 1 + (mods.shift ? 1 : 0) + (mods.alt ? 2 : 0) + (mods.ctrl ? 4 : 0); }

std::optional<int> digit(Key key) {
    // Relies on Num0 to Num9 standing next to each other in ascending order in Key.
    if (key >= Key::Num0 && key <= Key::Num9) return static_cast<int>(key) - static_cast<int>(Key::Num0);
    return std::nullopt;
}

// The one byte of Ctrl with a key that is not a letter.
std::optional<char> control_byte(Key key, bool shift) {
    switch (key) {
        case Key::Space:
        // A real NUL byte, so the caller must build its string by length; taken as a C string it
        // would be empty.
        case Key::Num2: return '\x00';
        case Key::OpenBracket:
        case Key::Num3: return '\x1b';
        case Key::Backslash:
        case Key::Num4: return '\x1c';
        case Key::CloseBracket:
        case Key::Num5: return '\x1d';
        case Key::Num6: return '\x1e';
        case Key::Slash:
        case Key::Num7: return '\x1f';
        // Ctrl+Minus is the view's zoom-out; Ctrl+Shift+Minus (Ctrl+_) still
        // sends the byte.
        case Key::Minus: return shift ? std::optional('\x1f') : std::nullopt;
        // Ctrl+8 sends DEL. The digits 0, 1 and 9 have no control byte and fall through to the
        // default.
        case Key::Num8: return '\x7f';
        default: return std::nullopt;
    }
}

// Keys that send the same sequence with or without Ctrl (Ctrl joins the
// modifier parameter where there is one).
std::optional<EncodedKey> plain_key(Key key, Modifiers mods, const TerminalModes& mode, bool meta) {
    // suppress_text stays false for every key in this table.
    auto result = [](std::string bytes) { return EncodedKey{std::move(bytes), false}; };
    switch (key) {
        case Key::ArrowUp: return result(cursor_key_seq(mods, mode, 'A'));
        case Key::ArrowDown: return result(cursor_key_seq(mods, mode, 'B'));
        case Key::ArrowRight: return result(cursor_key_seq(mods, mode, 'C'));
        case Key::ArrowLeft: return result(cursor_key_seq(mods, mode, 'D'));
        case Key::Home: return result(cursor_key_seq(mods, mode, 'H'));
        case Key::End: return result(cursor_key_seq(mods, mode, 'F'));
        case Key::Escape: return result(alt_prefix(meta, "\x1b"));
        // Shift+Tab is the back-tab sequence and takes no ESC prefix even when meta is set.
        case Key::Tab: return result(mods.shift ? std::string("\x1b[Z") : alt_prefix(meta, "\t"));
        case Key::Backspace: return result(alt_prefix(meta, "\x7f"));
        case Key::Enter: return result(alt_prefix(meta, mode.line_feed_new_line ? "\r\n" : "\r"));
        case Key::Insert: return result(tilde_key_seq(mods, 2));
        case Key::Delete: return result(tilde_key_seq(mods, 3));
        case Key::PageUp: return result(tilde_key_seq(mods, 5));
        case Key::PageDown: return result(tilde_key_seq(mods, 6));
        case Key::F1: return result(ss3_key_seq(mods, 'P'));
        case Key::F2: return result(ss3_key_seq(mods, 'Q'));
        case Key::F3: return result(ss3_key_seq(mods, 'R'));
        case Key::F4: return result(ss3_key_seq(mods, 'S'));
        // The tilde numbers are xterm's and have gaps: 16 and 22 are skipped, so they can't be
        // computed from the F number.
        case Key::F5: return result(tilde_key_seq(mods, 15));
        case Key::F6: return result(tilde_key_seq(mods, 17));
        case Key::F7: return result(tilde_key_seq(mods, 18));
        case Key::F8: return result(tilde_key_seq(mods, 19));
        case Key::F9: return result(tilde_key_seq(mods, 20));
        case Key::F10: return result(tilde_key_seq(mods, 21));
        case Key::F11: return result(tilde_key_seq(mods, 23));
        case Key::F12: return result(tilde_key_seq(mods, 24));
        default: return std::nullopt;
    }
}

}  // namespace

// Puts ESC in front of the bytes when meta is set, which is how Alt reaches a terminal program;
// otherwise the bytes come back unchanged.
std::string alt_prefix(bool meta, std::string bytes) {
    if (meta) bytes.insert(bytes.begin(), kEsc);
    return bytes;
}

std::string cursor_key_seq(Modifiers mods, const TerminalModes& mode, char final) {
    const int m = modifier_parameter(mods);
    // Application cursor mode matters only without modifiers. Up is ESC O A or ESC [ A by mode,
    // while Ctrl+Up is ESC [ 1 ; 5 A in both.
    if (m == 1) return std::string{kEsc, mode.app_cursor ? 'O' : '[', final};
    return "\x1b[1;" + std::to_string(m) + final;
}

// Like cursor_key_seq, but the short form is ESC O whatever the mode: F1 is ESC O P, Shift+F1 is
// ESC [ 1 ; 2 P.
std::string ss3_key_seq(Modifiers mods, char final) {
    const int m = modifier_parameter(mods);
    if (m == 1) return std::string{kEsc, 'O', final};
    return "\x1b[1;" + std::to_string(m) + final;
}

// The key's number comes first and the modifier second: Delete is ESC [ 3 ~, Ctrl+Delete is ESC [
// 3 ; 5 ~.
std::string tilde_key_seq(Modifiers mods, int code) {
    const int m = modifier_parameter(mods);
    if (m == 1) return "\x1b[" + std::to_string(code) + '~';
    return "\x1b[" + std::to_string(code) + ';' + std::to_string(m) + '~';
}

std::optional<char> key_letter(Key key) {
    // Needs A to Z to be contiguous in Key. The result is lower case; callers apply Shift
    // themselves.
    if (key >= Key::A && key <= Key::Z)
        return static_cast<char>('a' + (static_cast<int>(key) - static_cast<int>(Key::A)));
    return std::nullopt;
}

std::optional<EncodedKey> encode_key(Key key, Modifiers mods, const TerminalModes& mode, bool alt_as_meta) {
    // Must come first, since meta and the Ctrl branch below read the cleaned modifiers.
    mods = effective(mods);
    if (mods.mac_cmd) return std::nullopt;
    const bool meta = alt_as_meta && mods.alt;
    if (mods.ctrl) {
        // Keeping the low five bits maps a letter to its control byte: 'c' is 0x63 and gives 0x03.
        // Shift makes no difference here.
        if (auto letter = key_letter(key))
            return EncodedKey{alt_prefix(meta, std::string(1, static_cast<char>(*letter & 0x1F))), true};
        // Has to be caught before plain_key, which would send DEL for Backspace with or without
        // Ctrl.
        if (key == Key::Backspace) return EncodedKey{alt_prefix(meta, "\x08"), false};
        if (auto byte = control_byte(key, mods.shift)) return EncodedKey{alt_prefix(meta, std::string(1, *byte)), true};
        // With Ctrl held the result ends here, so a key unknown to plain_key, such as Ctrl+Minus,
        // yields nothing and doesn't reach the Alt handling below.
        return plain_key(key, mods, mode, meta);
    }
    if (auto encoded = plain_key(key, mods, mode, meta)) return encoded;
    if (meta) {
        if (auto letter = key_letter(key)) {
            // Shift has to be applied by hand because the text event that would carry the capital
            // is suppressed: Alt+Shift+A sends ESC and 'A'.
            const char c = mods.shift ? static_cast<char>(*letter - 'a' + 'A') : *letter;
            return EncodedKey{std::string{kEsc, c}, true};
        }
        if (auto d = digit(key)) return EncodedKey{std::string{kEsc, static_cast<char>('0' + *d)}, true};
    }
    return std::nullopt;
}

std::string paste_bytes(std::string_view text, const TerminalModes& mode) {
    std::string out;
    // The 12 extra bytes match the two frame markers of 6 bytes each.
    out.reserve(text.size() + 12);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // CR LF is taken as one line end, so "a\r\nb\n" becomes "a\rb\r"; without skipping the LF,
        // the first break would count twice. A lone CR passes through the last branch.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\r';
            ++i;
        } else if (c == '\n') {
            out += '\r';
        } else if (c == kEsc && mode.bracketed_paste) {
            // dropped: the text could otherwise end the frame itself
        } else {
            out += c;
        }
    }
    if (!mode.bracketed_paste) return out;
    return "\x1b[200~" + out + "\x1b[201~";
}

std::optional<std::string> mouse_report(MouseButton button, MouseAction action, int column, int line, Modifiers mods,
                                        const TerminalModes& mode) {
    mods = effective(mods);
    if (mode.mouse == MouseMode::None) return std::nullopt;
    // Click mode wants no motion. Drag and Motion are treated alike here, as each call names a
    // button.
    if (action == MouseAction::Motion && mode.mouse == MouseMode::Click) return std::nullopt;
    if (column < 0 || line < 0) return std::nullopt;
    int code = 0;
    switch (button) {
        case MouseButton::Primary: code = 0; break;
        case MouseButton::Middle: code = 1; break;
        case MouseButton::Secondary: code = 2; break;
        case MouseButton::WheelUp: code = 64; break;
        case MouseButton::WheelDown: code = 65; break;
    }
    // Motion and the modifiers are added as separate bits on top of the button: Ctrl with the
    // wheel turned up is 64 + 16 = 80.
    if (action == MouseAction::Motion) code += 32;
    if (mods.shift) code += 4;
    if (mods.alt) code += 8;
    if (mods.ctrl) code += 16;
    // The SGR form writes decimal numbers, so the position has no upper limit, and the final
    // letter tells release from press, which keeps the button number intact. Positions on the wire
    // are 1-based.
    if (mode.sgr_mouse) {
        return "\x1b[<" + std::to_string(code) + ';' + std::to_string(column + 1) + ';' + std::to_string(line + 1) +
               (action == MouseAction::Release ? 'm' : 'M');
    }
    // The classic form has one byte per coordinate, offset by 33: column 222 becomes 255, the
    // largest that fits.
    if (column >= 223 || line >= 223) return std::nullopt;
    // The classic form has no button number for a release, just the value 3 in the low two bits.
    // The modifier bits stay: Ctrl with the secondary button is 18 and becomes 19.
    if (action == MouseAction::Release) code |= 3;
    return std::string{
        kEsc, '[', 'M', static_cast<char>(code + 32), static_cast<char>(column + 33), static_cast<char>(line + 33)};
}

}  // namespace skelvane::terminal
