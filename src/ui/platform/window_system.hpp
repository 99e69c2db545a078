#pragma once
// The native windows of the program and their event loop.
//
// Every window is an SDL window with its own toolkit context; all contexts
// share the font atlas of one FontLibrary, and all windows share one OpenGL
// context (owned by a hidden window, so that it outlives any visible one) and
// one renderer. Events are routed by window id. A window is drawn when input
// reached it or a repaint was requested, from the UI thread or, through a
// RepaintHandle, from any other thread.
#include <SDL.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/error.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/platform/file_drag.hpp"
#include "ui/platform/gl_renderer.hpp"
#include "ui/platform/native_window.hpp"

namespace skelvane::ui {

// Wakes the event loop to draw a window again; safe from any thread.
class RepaintHandle {
public:
    RepaintHandle() = default;
    explicit RepaintHandle(Uint32 event_type) : event_type_(event_type) {}
    // The window whose id() is `window_id`; an id no window has wakes none.
    void request(Uint32 window_id) const;
    // The same, once `delay` has passed (a timer thread of SDL's).
    void request_after(Uint32 window_id, std::chrono::milliseconds delay) const;
    void request_all() const;

private:
    Uint32 event_type_ = 0;
};

class WindowSystem {
public:
    // Starts SDL's video and the shared GL context. The fonts must outlive
    // the window system.
    static Result<std::unique_ptr<WindowSystem>> create(FontLibrary& fonts);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    Result<NativeWindow*> open_window(const WindowOptions& options);
    // Destroys the window and its context; the others are not disturbed.
    void close_window(NativeWindow& window);
    const std::vector<std::unique_ptr<NativeWindow>>& windows() const { return windows_; }
    NativeWindow* find_window(Uint32 id) const;

    RepaintHandle repaint_handle() const { return RepaintHandle(repaint_event_); }
    // Files are being dragged out of one of the windows.
    bool dragging_files() const { return drag_out_.active(); }
    TextureStore& textures() { return *renderer_; }

    // Waits for events (at most `max_wait` while no window wants a frame)
    // and hands each to its window. Returns false once SDL asks to quit.
    bool pump_events(std::chrono::milliseconds max_wait);
    // Draws one frame of every window that wants one: the atlas is uploaded
    // if it was rebuilt, then draw(window) runs inside the window's frame.
    void draw_windows(const std::function<void(NativeWindow&)>& draw);
    // One frame of one window, whether it wants one or not.
    void draw_window(NativeWindow& window, const std::function<void(NativeWindow&)>& draw);

private:
    explicit WindowSystem(FontLibrary& fonts) : fonts_(fonts) {}

    FontLibrary& fonts_;
    bool video_started_ = false;
    SDL_Window* gl_host_ = nullptr;
    SDL_GLContext gl_context_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    Uint32 repaint_event_ = 0;
    std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors_{};
    FileDragOut drag_out_;
    std::vector<std::unique_ptr<NativeWindow>> windows_;
};

}  // namespace skelvane::ui
