#include "ui/platform/native_window.hpp"

#include <algorithm>
#include <cfloat>

#include <imgui_internal.h>

#include "ui/platform/file_drag.hpp"
#include "ui/platform/frame_signature.hpp"

namespace skelvane::ui {
namespace {

int mouse_index(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return ImGuiMouseButton_Left;
        case SDL_BUTTON_RIGHT: return ImGuiMouseButton_Right;
        case SDL_BUTTON_MIDDLE: return ImGuiMouseButton_Middle;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

}  // namespace

NativeWindow::NativeWindow(SDL_Window* window, ImGuiContext* context)
    : window_(window), context_(context), id_(SDL_GetWindowID(window)) {
    ImGuiIO& io = context_->IO;
    io.ClipboardUserData = this;
    io.GetClipboardTextFn = &NativeWindow::clipboard_text;
    io.SetClipboardTextFn = &NativeWindow::set_clipboard_text;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.BackendPlatformName = "skelvane-sdl2";
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

NativeWindow::~NativeWindow() {
    if (capturing_) SDL_CaptureMouse(SDL_FALSE);
    ImGui::DestroyContext(context_);
    SDL_DestroyWindow(window_);
    if (clipboard_) SDL_free(clipboard_);
}

const char* NativeWindow::clipboard_text(void* self) {
    auto* window = static_cast<NativeWindow*>(self);
    if (window->clipboard_) SDL_free(window->clipboard_);
    window->clipboard_ = SDL_GetClipboardText();
    return window->clipboard_;
}

void NativeWindow::set_clipboard_text(void*, const char* text) { SDL_SetClipboardText(text); }

namespace {

// The toolkit's input, queued until a frame takes it.
bool is_input(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return true;
        case SDL_WINDOWEVENT:
            return event.window.event == SDL_WINDOWEVENT_LEAVE || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                   event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        default: return false;
    }
}

bool is_modifier(SDL_Scancode key) { return key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI; }

}  // namespace

void NativeWindow::handle_event(const SDL_Event& event, float zoom) {
    zoom_ = zoom;
    if (is_input(event)) {
        input_.push_back(event);
        return;
    }
    request_repaint();
    switch (event.type) {
        case SDL_DROPBEGIN: dropping_.clear(); break;
        case SDL_DROPFILE:
            if (event.drop.file) dropping_.emplace_back(event.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            dropped_.insert(dropped_.end(), std::make_move_iterator(dropping_.begin()),
                            std::make_move_iterator(dropping_.end()));
            dropping_.clear();
            drop_hovering_ = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
            break;
        default: break;
    }
}

void NativeWindow::prepare_input() {
    // What this frame has taken so far.
    unsigned buttons_changed = 0;
    std::array<bool, 512> keys_changed{};
    bool key_taken = false;   // a key press, a modifier's release or typed text
    bool typed_with_key = false;  // the text of the key just taken may follow
    bool wheeled = false;
    // A press or a key goes to a settled picture: the one the input before
    // it led to.
    const bool settled = !last_changed_ || frames_since_input_ >= SETTLE_FRAMES;
    auto discrete_allowed = [&] { return settled && buttons_changed == 0 && !key_taken; };

    while (!input_.empty()) {
        const SDL_Event& event = input_.front();
        bool take = true;
        switch (event.type) {
            case SDL_MOUSEMOTION: take = buttons_changed == 0; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int button = mouse_index(event.button.button);
                if (button < 0) break;
                const unsigned bit = 1u << button;
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    take = discrete_allowed() && !wheeled;
                else
                    take = (buttons_changed & bit) == 0 && !key_taken;
                if (take) buttons_changed |= bit;
                break;
            }
            case SDL_MOUSEWHEEL: take = buttons_changed == 0; wheeled |= take; break;
            case SDL_KEYDOWN: {
                const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
                take = discrete_allowed() && (scancode >= keys_changed.size() || !keys_changed[scancode]);
                if (take) {
                    key_taken = typed_with_key = true;
                    if (scancode < keys_changed.size()) keys_changed[scancode] = true;
                }
                break;
            }
            case SDL_KEYUP: {
                const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
                const bool changed = scancode < keys_changed.size() && keys_changed[scancode];
                if (is_modifier(event.key.keysym.scancode)) {
                    // Which keys Ctrl was held for: the release is a key of its own.
                    take = !changed && buttons_changed == 0 && !key_taken;
                    key_taken |= take;
                } else {
                    take = !changed && buttons_changed == 0;
                }
                if (take && scancode < keys_changed.size()) keys_changed[scancode] = true;
                typed_with_key = false;
                break;
            }
            case SDL_TEXTINPUT:
                // With its key; else (an input method's text) as a key of its own.
                if (!typed_with_key) {
                    take = discrete_allowed();
                    key_taken |= take;
                }
                break;
            default: break;
        }
        if (!take) break;
        if (event.type != SDL_TEXTINPUT && event.type != SDL_KEYDOWN) typed_with_key = false;
        apply_input(event);
        input_.pop_front();
        settle_left_ = SETTLE_FRAMES;
    }
    if (key_taken || buttons_changed != 0) frames_since_input_ = 0;

    ImGuiIO& io = context_->IO;
    for (std::size_t i = 0; i < mouse_held_.size(); ++i) io.MouseDown[i] = mouse_held_[i];
    for (std::size_t i = 0; i < keys_held_.size(); ++i) io.KeysDown[i] = keys_held_[i];
    const SDL_Keymod mods = key_mods_.value_or(SDL_GetModState());
    io.KeyCtrl = (mods & KMOD_CTRL) != 0;
    io.KeyShift = (mods & KMOD_SHIFT) != 0;
    io.KeyAlt = (mods & KMOD_ALT) != 0;
    io.KeySuper = (mods & KMOD_GUI) != 0;
}

void NativeWindow::apply_input(const SDL_Event& event) {
    ImGuiIO& io = context_->IO;
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            int x = event.motion.x, y = event.motion.y;
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_CAPTURE) &&
                std::ranges::find(mouse_held_, true) != mouse_held_.end())
                past_edge(x, y);
            io.MousePos = ImVec2(static_cast<float>(x) / zoom_, static_cast<float>(y) / zoom_);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = mouse_index(event.button.button);
            if (button < 0) break;
            mouse_held_[button] = event.type == SDL_MOUSEBUTTONDOWN;
            io.MousePos = ImVec2(static_cast<float>(event.button.x) / zoom_, static_cast<float>(event.button.y) / zoom_);
            break;
        }
        case SDL_MOUSEWHEEL:
            io.MouseWheel += event.wheel.preciseY;
            io.MouseWheelH += event.wheel.preciseX;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
            if (scancode >= keys_held_.size()) break;
            keys_held_[scancode] = event.type == SDL_KEYDOWN;
            key_mods_ = static_cast<SDL_Keymod>(event.key.keysym.mod);
            break;
        }
        case SDL_TEXTINPUT: io.AddInputCharactersUTF8(event.text.text); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_LEAVE:
                    if (!capturing_) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    io.AddFocusEvent(true);
                    key_mods_.reset();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    io.AddFocusEvent(false);
                    keys_held_.fill(false);
                    key_mods_.reset();
                    break;
                default: break;
            }
            break;
        default: break;
    }
}

void NativeWindow::drop_input() {
    // Focus changes still count; what was typed or clicked is gone.
    while (!input_.empty()) {
        const SDL_Event event = input_.front();
        input_.pop_front();
        if (event.type == SDL_WINDOWEVENT) apply_input(event);
    }
    mouse_held_.fill(false);
}

void NativeWindow::past_edge(int& x, int& y) const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (x > 0 && y > 0 && x < width - 1 && y < height - 1) return;
    int global_x = 0, global_y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&global_x, &global_y);
    SDL_GetWindowPosition(window_, &left, &top);
    x = global_x - left;
    y = global_y - top;
}

void NativeWindow::apply_pointer(const std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT>& cursors) {
    if (SDL_GetMouseFocus() != window_ && !capturing_) return;
    bool any_down = false;
    for (bool held : mouse_held_) any_down |= held;
    // SDL captures into the window that has the keyboard focus: for a press
    // in another window that would send this window's pointer there.
    if (any_down != capturing_ && (!any_down || SDL_GetKeyboardFocus() == window_)) {
        SDL_CaptureMouse(any_down ? SDL_TRUE : SDL_FALSE);
        capturing_ = any_down;
    }
    ImGuiMouseCursor cursor = context_->MouseCursor;
    if (context_->IO.MouseDrawCursor || cursor == ImGuiMouseCursor_None) {
        SDL_ShowCursor(SDL_FALSE);
    } else {
        SDL_SetCursor(cursors[cursor] ? cursors[cursor] : cursors[ImGuiMouseCursor_Arrow]);
        SDL_ShowCursor(SDL_TRUE);
    }
}

float NativeWindow::take_delta_time() {
    auto now = std::chrono::steady_clock::now();
    float seconds = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    return std::max(seconds, 1e-4f);
}

void NativeWindow::frame_done(const FrameSignature& signature) {
    const bool changed = signature.pending || signature.hash != last_signature_;
    last_signature_ = signature.hash;
    last_changed_ = changed;
    if (frames_since_input_ < SETTLE_FRAMES) ++frames_since_input_;
    if (frames_wanted_ > 0) --frames_wanted_;
    if (changed && settle_left_ > 0) {
        --settle_left_;
        request_frame();
    } else if (!changed) {
        settle_left_ = 0;
    }
    dropped_.clear();
}

void NativeWindow::set_drop_hovering(bool hovering) {
    if (hovering != drop_hovering_) request_repaint();
    drop_hovering_ = hovering;
}

bool NativeWindow::can_drag_files() const { return drag_out_ && x11_window_of(window_) != 0; }

Status NativeWindow::start_file_drag(std::vector<std::filesystem::path> files) {
    if (!drag_out_) return fail("no window system");
    return drag_out_->start(*this, std::move(files));
}

}  // namespace skelvane::ui
