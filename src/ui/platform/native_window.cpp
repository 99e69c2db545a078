#include "ui/platform/native_window.hpp"

#include <algorithm>
#include <cfloat>

#include <imgui_internal.h>

#include "ui/platform/file_drag.hpp"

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

void NativeWindow::handle_event(const SDL_Event& event, float zoom) {
    ImGuiIO& io = context_->IO;
    frames_wanted_ = 2;  // one for the input, one for what it changed
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            int x = event.motion.x, y = event.motion.y;
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_CAPTURE) &&
                std::ranges::find(mouse_held_, true) != mouse_held_.end())
                past_edge(x, y);
            io.MousePos = ImVec2(static_cast<float>(x) / zoom, static_cast<float>(y) / zoom);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = mouse_index(event.button.button);
            if (button < 0) break;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            mouse_held_[button] = down;
            if (down) mouse_pressed_[button] = true;
            io.MousePos = ImVec2(static_cast<float>(event.button.x) / zoom, static_cast<float>(event.button.y) / zoom);
            break;
        }
        case SDL_MOUSEWHEEL:
            io.MouseWheel += event.wheel.preciseY;
            io.MouseWheelH += event.wheel.preciseX;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto scancode = static_cast<std::size_t>(event.key.keysym.scancode);
            if (scancode >= keys_held_.size()) break;
            bool down = event.type == SDL_KEYDOWN;
            keys_held_[scancode] = down;
            if (down) keys_pressed_[scancode] = true;
            key_mods_ = static_cast<SDL_Keymod>(event.key.keysym.mod);
            break;
        }
        case SDL_TEXTINPUT: io.AddInputCharactersUTF8(event.text.text); break;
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
            switch (event.window.event) {
                case SDL_WINDOWEVENT_LEAVE:
                    if (!capturing_) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: io.AddFocusEvent(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    io.AddFocusEvent(false);
                    keys_held_.fill(false);
                    break;
                case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; break;
                default: break;
            }
            break;
        default: break;
    }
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

void NativeWindow::prepare_input() {
    ImGuiIO& io = context_->IO;
    for (std::size_t i = 0; i < mouse_held_.size(); ++i) io.MouseDown[i] = mouse_held_[i] || mouse_pressed_[i];
    for (std::size_t i = 0; i < keys_held_.size(); ++i) io.KeysDown[i] = keys_held_[i] || keys_pressed_[i];
    mouse_pressed_.fill(false);
    keys_pressed_.fill(false);
    // The modifiers held when this frame's key went down or up (at most one
    // key a frame, see WindowSystem::pump_events); else the current ones.
    const SDL_Keymod mods = key_mods_.value_or(SDL_GetModState());
    key_mods_.reset();
    io.KeyCtrl = (mods & KMOD_CTRL) != 0;
    io.KeyShift = (mods & KMOD_SHIFT) != 0;
    io.KeyAlt = (mods & KMOD_ALT) != 0;
    io.KeySuper = (mods & KMOD_GUI) != 0;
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

void NativeWindow::frame_done() {
    if (frames_wanted_ > 0) --frames_wanted_;
    dropped_.clear();
}

void NativeWindow::set_drop_hovering(bool hovering) {
    if (hovering != drop_hovering_) frames_wanted_ = 2;
    drop_hovering_ = hovering;
}

bool NativeWindow::can_drag_files() const { return drag_out_ && x11_window_of(window_) != 0; }

Status NativeWindow::start_file_drag(std::vector<std::filesystem::path> files) {
    if (!drag_out_) return fail("no window system");
    return drag_out_->start(*this, std::move(files));
}

}  // namespace skelvane::ui
