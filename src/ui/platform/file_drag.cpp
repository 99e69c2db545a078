#include "ui/platform/file_drag.hpp"

#include "platform/xdnd_source.hpp"
#include "ui/platform/native_window.hpp"

// Last: it brings Xlib's macros along, of which Status would stand for our
// own result type.
#include <SDL_syswm.h>
#undef Status

namespace skelvane::ui {
namespace {

struct X11Window {
    void* display = nullptr;
    unsigned long window = 0;
};

std::optional<X11Window> x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{info.info.x11.display, static_cast<unsigned long>(info.info.x11.window)};
}

const void* raw_x11_event(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &event.syswm.msg->msg.x11.event;
}

}  // namespace

bool enable_raw_window_events() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11") return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

std::optional<RawDropHover> raw_drop_hover(const SDL_Event& event) {
    const void* raw = raw_x11_event(event);
    if (!raw) return std::nullopt;
    auto change = platform::drop_hover_change(raw);
    if (!change) return std::nullopt;
    return RawDropHover{change->window, change->hovering};
}

unsigned long x11_window_of(SDL_Window* window) {
    auto x11 = x11_window(window);
    return x11 ? x11->window : 0;
}

FileDragOut::FileDragOut() = default;
FileDragOut::~FileDragOut() = default;

Status FileDragOut::start(NativeWindow& from, std::vector<std::filesystem::path> files) {
    if (drag_) return fail("a drag is running");
    auto x11 = x11_window(from.sdl_window());
    if (!x11) return fail("no X11 window");
    auto drag = platform::XdndDrag::start(x11->display, x11->window, std::move(files));
    if (!drag) return std::unexpected(std::move(drag.error()));
    drag_ = std::move(*drag);
    from_window_ = from.id();
    drag_->step();
    return {};
}

void FileDragOut::handle_event(const SDL_Event& event) {
    if (!drag_) return;
    if (const void* raw = raw_x11_event(event)) drag_->handle_event(raw);
}

void FileDragOut::step() {
    if (drag_) {
        drag_->step();
        if (!drag_->done()) return;
        drag_.reset();
    }
    // Ended (Escape) with the button still held: its release, wherever it
    // happens, is the window's.
    if (from_window_ != 0 && !(SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
        release_stuck_drag(std::exchange(from_window_, 0));
}

void FileDragOut::abandon() { drag_.reset(); }

void release_stuck_drag(Uint32 window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    if (!window) return;
    int x = 0, y = 0, left = 0, top = 0;
    if (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) return;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_Event release{};
    release.type = SDL_MOUSEBUTTONUP;
    release.button.windowID = window_id;
    release.button.button = SDL_BUTTON_LEFT;
    release.button.state = SDL_RELEASED;
    release.button.clicks = 1;
    release.button.x = x - left;
    release.button.y = y - top;
    SDL_PushEvent(&release);
}

}  // namespace skelvane::ui
