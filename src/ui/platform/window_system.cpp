#include "ui/platform/window_system.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include <algorithm>

#include <imgui_internal.h>

#include "core/log.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/platform/frame_signature.hpp"
#include "ui/platform/ui_context.hpp"

namespace skelvane::ui {
namespace {

Error sdl_error(std::string_view what) { return Error(std::string(what) + ": " + SDL_GetError()); }

// The window an event is addressed to; 0 for events of no window.
Uint32 event_window_id(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_TEXTEDITING: return event.edit.windowID;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE: return event.drop.windowID;
        default: return 0;
    }
}

constexpr std::array<std::pair<ImGuiMouseCursor, SDL_SystemCursor>, 9> CURSOR_SHAPES{{
    {ImGuiMouseCursor_Arrow, SDL_SYSTEM_CURSOR_ARROW},
    {ImGuiMouseCursor_TextInput, SDL_SYSTEM_CURSOR_IBEAM},
    {ImGuiMouseCursor_ResizeAll, SDL_SYSTEM_CURSOR_SIZEALL},
    {ImGuiMouseCursor_ResizeNS, SDL_SYSTEM_CURSOR_SIZENS},
    {ImGuiMouseCursor_ResizeEW, SDL_SYSTEM_CURSOR_SIZEWE},
    {ImGuiMouseCursor_ResizeNESW, SDL_SYSTEM_CURSOR_SIZENESW},
    {ImGuiMouseCursor_ResizeNWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {ImGuiMouseCursor_Hand, SDL_SYSTEM_CURSOR_HAND},
    {ImGuiMouseCursor_NotAllowed, SDL_SYSTEM_CURSOR_NO},
}};

}  // namespace

namespace {

// The user code of a repaint event: whom it is for.
enum RepaintTarget : Sint32 { OneWindow, EveryWindow };

// Repaints asked for since the loop last woke. One event at most waits in
// SDL's queue for all of them: a flood of requests (shell output arriving
// in thousands of pieces) must not fill the queue, where SDL would drop the
// keys and clicks that come next.
struct PendingRepaints {
    std::mutex mutex;
    bool queued = false;
    bool every = false;
    std::vector<Uint32> windows;
};

PendingRepaints& pending_repaints() {
    static PendingRepaints pending;
    return pending;
}

void push_repaint(Uint32 event_type, RepaintTarget target, Uint32 window_id) {
    if (event_type == 0) return;
    PendingRepaints& pending = pending_repaints();
    {
        std::lock_guard lock(pending.mutex);
        if (target == EveryWindow)
            pending.every = true;
        else if (std::ranges::find(pending.windows, window_id) == pending.windows.end())
            pending.windows.push_back(window_id);
        if (pending.queued) return;
        pending.queued = true;
    }
    SDL_Event event{};
    event.type = event_type;
    if (SDL_PushEvent(&event) != 1) {
        std::lock_guard lock(pending.mutex);
        pending.queued = false;
    }
}

// The windows to repaint (all when `every`), taken out for the loop.
struct RepaintsDue {
    bool every = false;
    std::vector<Uint32> windows;
};

RepaintsDue take_repaints() {
    PendingRepaints& pending = pending_repaints();
    std::lock_guard lock(pending.mutex);
    pending.queued = false;
    return {std::exchange(pending.every, false), std::exchange(pending.windows, {})};
}

}  // namespace

void RepaintHandle::request(Uint32 window_id) const { push_repaint(event_type_, OneWindow, window_id); }

void RepaintHandle::request_after(Uint32 window_id, std::chrono::milliseconds delay) const {
    if (event_type_ == 0) return;
    struct Pending {
        Uint32 event_type;
        Uint32 window_id;
    };
    auto fire = [](Uint32, void* param) -> Uint32 {
        auto* pending = static_cast<Pending*>(param);
        push_repaint(pending->event_type, OneWindow, pending->window_id);
        delete pending;
        return 0;  // once
    };
    auto* pending = new Pending{event_type_, window_id};
    const auto ms = static_cast<Uint32>(std::max<std::int64_t>(delay.count(), 1));
    if (SDL_AddTimer(ms, fire, pending) == 0) {
        delete pending;
        request(window_id);
    }
}

void RepaintHandle::request_all() const { push_repaint(event_type_, EveryWindow, 0); }

Result<std::unique_ptr<WindowSystem>> WindowSystem::create(FontLibrary& fonts) {
    std::unique_ptr<WindowSystem> system(new WindowSystem(fonts));
    // SDL's own capture while a button is held goes to the window with the
    // keyboard focus, which need not be the one pressed in: the windows
    // capture for themselves (NativeWindow::apply_pointer).
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return std::unexpected(sdl_error("SDL video"));
    system->video_started_ = true;
    // Without a display SDL falls back to drivers that draw nowhere; only
    // someone who asks for one by name gets it.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER"))
        return std::unexpected(Error("SDL video: no X11 or Wayland display (DISPLAY, WAYLAND_DISPLAY)"));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    system->gl_host_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!system->gl_host_) return std::unexpected(sdl_error("GL window"));
    system->gl_context_ = SDL_GL_CreateContext(system->gl_host_);
    if (!system->gl_context_) return std::unexpected(sdl_error("OpenGL 3.3 context"));
    SDL_GL_MakeCurrent(system->gl_host_, system->gl_context_);
    // Windows are drawn one after another; waiting for the display's refresh
    // at every swap would divide the frame rate by the number of windows.
    SDL_GL_SetSwapInterval(0);

    auto renderer = GlRenderer::create();
    if (!renderer) return std::unexpected(std::move(renderer.error()).context("OpenGL"));
    system->renderer_ = std::move(*renderer);

    system->repaint_event_ = SDL_RegisterEvents(1);
    if (system->repaint_event_ == static_cast<Uint32>(-1)) return std::unexpected(sdl_error("SDL events"));
    // A repaint still counted as queued went with an earlier window system.
    take_repaints();
    for (auto [shape, system_cursor] : CURSOR_SHAPES) system->cursors_[shape] = SDL_CreateSystemCursor(system_cursor);
    // Drags of files out of the windows, and hovering drops, speak X11 itself.
    enable_raw_window_events();
    return system;
}

WindowSystem::~WindowSystem() {
    // Its helper window lives on SDL's display connection.
    drag_out_.abandon();
    windows_.clear();
    if (gl_context_) {
        SDL_GL_MakeCurrent(gl_host_, gl_context_);
        renderer_.reset();
        SDL_GL_DeleteContext(gl_context_);
    }
    if (gl_host_) SDL_DestroyWindow(gl_host_);
    for (SDL_Cursor* cursor : cursors_)
        if (cursor) SDL_FreeCursor(cursor);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
}

Result<NativeWindow*> WindowSystem::open_window(const WindowOptions& options) {
    const float zoom = fonts_.zoom();
    auto pixels = [zoom](int points) { return static_cast<int>(static_cast<float>(points) * zoom + 0.5f); };
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixels(options.width),
                         pixels(options.height), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return std::unexpected(sdl_error("SDL window"));
    SDL_SetWindowMinimumSize(window, pixels(options.min_width), pixels(options.min_height));
    if (options.icon) SDL_SetWindowIcon(window, options.icon);

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = create_ui_context(fonts_.atlas());
    set_texture_store(ImGui::GetIO(), renderer_.get());
    set_waker(*context, [handle = repaint_handle(), id = SDL_GetWindowID(window)] { handle.request(id); });
    ImGui::SetCurrentContext(previous);
    windows_.push_back(std::make_unique<NativeWindow>(window, context));
    windows_.back()->set_drag_out(&drag_out_);
    return windows_.back().get();
}

void WindowSystem::close_window(NativeWindow& window) {
    if (ImGui::GetCurrentContext() == window.context()) ImGui::SetCurrentContext(nullptr);
    std::erase_if(windows_, [&](const auto& open) { return open.get() == &window; });
}

NativeWindow* WindowSystem::find_window(Uint32 id) const {
    for (const auto& window : windows_)
        if (window->id() == id) return window.get();
    return nullptr;
}

bool WindowSystem::pump_events(std::chrono::milliseconds max_wait) {
    using namespace std::chrono_literals;
    // A text field's caret blinks while it has the keyboard.
    constexpr auto CARET_BLINK = 500ms;
    // Frames that nothing but a repaint request asks for (animations) come
    // at most at the display's usual rate; input is taken at once.
    constexpr auto FRAME_INTERVAL = 16ms;
    auto typing = [](const auto& window) { return window->context()->IO.WantTextInput; };
    if (std::ranges::any_of(windows_, typing)) max_wait = std::min(max_wait, CARET_BLINK);
    // A drag out of the windows follows the pointer and waits for answers.
    if (drag_out_.active() || drag_out_.awaiting_release()) max_wait = std::min(max_wait, FRAME_INTERVAL);
    const auto now = std::chrono::steady_clock::now();
    for (const auto& window : windows_) {
        if (auto until = window->until_repaint_due(now))
            max_wait = std::min(max_wait, std::chrono::ceil<std::chrono::milliseconds>(*until));
        if (!window->wants_frame()) continue;
        auto until_due = window->wants_frame_now() ? 0ms
                                                   : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         FRAME_INTERVAL - window->since_last_frame());
        max_wait = std::clamp(until_due, 0ms, max_wait);
    }
    SDL_Event event;
    bool got = max_wait.count() == 0 ? SDL_PollEvent(&event)
                                     : SDL_WaitEventTimeout(&event, static_cast<int>(max_wait.count()));
    bool keep_running = true;
    for (; got; got = SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            keep_running = false;
        } else if (event.type == SDL_SYSWMEVENT) {
            drag_out_.handle_event(event);
            if (auto hover = raw_drop_hover(event))
                for (const auto& window : windows_)
                    if (x11_window_of(window->sdl_window()) == hover->x11_window)
                        window->set_drop_hovering(hover->hovering);
        } else if (event.type == repaint_event_) {
            const RepaintsDue due = take_repaints();
            for (const auto& window : windows_)
                if (due.every || std::ranges::find(due.windows, window->id()) != due.windows.end())
                    window->request_repaint();
        } else if (NativeWindow* window = find_window(event_window_id(event))) {
            // Input waits in the window's queue for the frames that take it.
            window->handle_event(event, fonts_.zoom());
        }
        // SDL leaves the dropped text to the program to release.
        if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file) SDL_free(event.drop.file);
    }
    drag_out_.step();
    const auto woke = std::chrono::steady_clock::now();
    for (const auto& window : windows_) {
        if (typing(window) && window->since_last_frame() >= CARET_BLINK) window->request_frame();
        window->until_repaint_due(woke);
    }
    return keep_running;
}

void WindowSystem::draw_windows(const std::function<void(NativeWindow&)>& draw) {
    // A window may close itself while drawn: walk a copy of the list.
    std::vector<NativeWindow*> due;
    for (const auto& window : windows_)
        if (window->wants_frame()) due.push_back(window.get());
    for (NativeWindow* window : due)
        if (find_window(window->id()) == window) draw_window(*window, draw);
}

void WindowSystem::draw_window(NativeWindow& window, const std::function<void(NativeWindow&)>& draw) {
    if (fonts_.generation() == 0) {
        log::app()->error("no fonts set up: window not drawn");
        return;
    }
    if (SDL_GetWindowFlags(window.sdl_window()) & SDL_WINDOW_MINIMIZED) {
        window.drop_input();
        window.frame_done({});
        return;
    }
    SDL_GL_MakeCurrent(window.sdl_window(), gl_context_);
    renderer_->sync_fonts(fonts_);
    ImGui::SetCurrentContext(window.context());
    ImGuiIO& io = ImGui::GetIO();
    int width = 0, height = 0, framebuffer_width = 0, framebuffer_height = 0;
    SDL_GetWindowSize(window.sdl_window(), &width, &height);
    SDL_GL_GetDrawableSize(window.sdl_window(), &framebuffer_width, &framebuffer_height);
    set_frame_geometry(io, ImVec2(static_cast<float>(width), static_cast<float>(height)),
                       ImVec2(static_cast<float>(framebuffer_width), static_cast<float>(framebuffer_height)),
                       fonts_.zoom());
    io.DeltaTime = window.take_delta_time();
    window.prepare_input();

    ImGui::NewFrame();
    draw(window);
    ImGui::Render();

    glViewport(0, 0, framebuffer_width, framebuffer_height);
    glClearColor(0.08f, 0.08f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->render(*ImGui::GetDrawData(), framebuffer_width, framebuffer_height);
    SDL_GL_SwapWindow(window.sdl_window());
    window.apply_pointer(cursors_);
    window.frame_done(frame_signature(*window.context(), *ImGui::GetDrawData()));
    // Animations ask for the next frame while they run.
    if (take_repaint_request(*window.context())) window.request_frame();
    if (auto delay = take_repaint_delay(*window.context()))
        window.request_repaint_at(std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(*delay)));
}

}  // namespace skelvane::ui
