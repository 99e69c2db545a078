// The terminal view's keyboard: the toolkit's keys (SDL scancodes) through
// the key encoder, typed text, the clipboard shortcuts and the zoom keys.
#include <SDL_scancode.h>

#include <array>
#include <optional>
#include <utility>

#include "ui/session/terminal_view_parts.hpp"
#include "ui/widgets/typed_text.hpp"

namespace skelvane::ui::term_view {

namespace {

using terminal::Key;

bool down(SDL_Scancode code) { return ImGui::GetIO().KeysDown[code]; }
bool pressed(SDL_Scancode code) { return ImGui::IsKeyPressed(code, true); }

constexpr std::array<std::pair<SDL_Scancode, Key>, 40> kNamedKeys{{
    {SDL_SCANCODE_UP, Key::ArrowUp},
    {SDL_SCANCODE_DOWN, Key::ArrowDown},
    {SDL_SCANCODE_LEFT, Key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, Key::ArrowRight},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_KP_MINUS, Key::Minus},
    {SDL_SCANCODE_KP_PLUS, Key::Plus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::OpenBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::CloseBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_GRAVE, Key::Backtick},
    {SDL_SCANCODE_0, Key::Num0},
    {SDL_SCANCODE_1, Key::Num1},
    {SDL_SCANCODE_2, Key::Num2},
    {SDL_SCANCODE_3, Key::Num3},
    {SDL_SCANCODE_4, Key::Num4},
    {SDL_SCANCODE_5, Key::Num5},
    {SDL_SCANCODE_6, Key::Num6},
    {SDL_SCANCODE_7, Key::Num7},
    {SDL_SCANCODE_8, Key::Num8},
    {SDL_SCANCODE_9, Key::Num9},
    {SDL_SCANCODE_KP_0, Key::Num0},
}};

// Every key pressed (or repeated) in this frame, in scancode order.
template <class Fn>
void for_each_pressed_key(Fn&& fn) {
    for (auto [code, key] : kNamedKeys)
        if (pressed(code)) fn(code, key);
    for (int i = 0; i < 26; ++i) {
        const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
        if (pressed(code)) fn(code, static_cast<Key>(static_cast<int>(Key::A) + i));
    }
    for (int i = 0; i < 12; ++i) {
        const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
        if (pressed(code)) fn(code, static_cast<Key>(static_cast<int>(Key::F1) + i));
    }
    for (int i = 0; i < 12; ++i) {
        const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i);
        if (pressed(code)) fn(code, static_cast<Key>(static_cast<int>(Key::F13) + i));
    }
}

// Ctrl without AltGr: the command modifier of the clipboard and zoom keys.
bool command_held() {
    const auto mods = current_modifiers();
    return mods.ctrl && !mods.alt_gr;
}

}  // namespace

terminal::Modifiers current_modifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    terminal::Modifiers mods;
    mods.alt = io.KeyAlt;
    mods.ctrl = io.KeyCtrl;
    mods.shift = io.KeyShift;
    mods.command = io.KeyCtrl;
    // Right Alt is AltGr on the layouts that have one: its characters come
    // as text, so it is no Meta.
    mods.alt_gr = down(SDL_SCANCODE_RALT);
    return mods;
}

float zoom_keys() {
    if (!command_held()) return 1.0f;
    if (pressed(SDL_SCANCODE_EQUALS) || pressed(SDL_SCANCODE_KP_PLUS)) return 1.1f;
    if (pressed(SDL_SCANCODE_MINUS) || pressed(SDL_SCANCODE_KP_MINUS)) return 1.0f / 1.1f;
    if (pressed(SDL_SCANCODE_0) || pressed(SDL_SCANCODE_KP_0)) return 0.0f;
    return 1.0f;
}

bool handle_keyboard(Session& session, TermViewOutput& out) {
    terminal::Terminal& term = session.terminal;
    const auto mods = current_modifiers();
    const bool command = command_held();
    bool input = false;
    bool suppress_text = false;
    std::string key_bytes;

    const bool copy = command && pressed(SDL_SCANCODE_C);
    const bool cut = command && pressed(SDL_SCANCODE_X);
    const bool paste = (command && pressed(SDL_SCANCODE_V)) || (mods.shift && !mods.ctrl && pressed(SDL_SCANCODE_INSERT));
    if (copy) {
        std::string selected = term.selection() ? term.selection_text() : std::string();
        if (!selected.empty())
            out.copy = std::move(selected);
        else if (!mods.shift)
            out.bytes += '\x03';
        term.clear_selection();
        input = true;
    }
    if (cut) {
        out.bytes += '\x18';
        input = true;
    }
    if (paste) {
        if (const char* clipboard = ImGui::GetClipboardText(); clipboard && *clipboard)
            out.bytes += terminal::paste_bytes(clipboard, term.modes());
        input = true;
    }

    for_each_pressed_key([&](SDL_Scancode code, Key key) {
        // Taken above: the clipboard keys and the zoom keys.
        if (command && (code == SDL_SCANCODE_C || code == SDL_SCANCODE_X || code == SDL_SCANCODE_V)) return;
        if (paste && code == SDL_SCANCODE_INSERT) return;
        if (command && mods.shift && code == SDL_SCANCODE_F) return;  // the terminal search
        if (command && (code == SDL_SCANCODE_EQUALS || code == SDL_SCANCODE_KP_PLUS || code == SDL_SCANCODE_MINUS ||
                        code == SDL_SCANCODE_KP_MINUS || code == SDL_SCANCODE_0 || code == SDL_SCANCODE_KP_0))
            return;
        auto encoded = terminal::encode_key(key, mods, term.modes(), true);
        if (!encoded) return;
        key_bytes += encoded->bytes;
        suppress_text = encoded->suppress_text;
        input = true;
    });

    // The toolkit keeps no order between the keys and the text of a frame:
    // the text goes first, as in a word typed and then Enter. The text a
    // suppressing key produced in the same frame is its own.
    std::string text = take_typed_text();
    if (!text.empty() && !suppress_text && !command) {
        out.bytes += text;
        input = true;
    }
    out.bytes += key_bytes;
    return input;
}

}  // namespace skelvane::ui::term_view
