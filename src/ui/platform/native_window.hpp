#pragma once
// One native window: an SDL window with a toolkit context of its own. The
// window system routes to it the events that carry its window id and draws
// its frames; everything else about the window belongs to the application.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"

#include <imgui.h>

namespace skelvane::ui {

struct WindowOptions {
    std::string title = "Skelvane";
    int width = 1200;  // inner size, in points
    int height = 760;
    int min_width = 640;
    int min_height = 420;
    SDL_Surface* icon = nullptr;  // copied by SDL; may be null
};

class FileDragOut;
struct FrameSignature;

class NativeWindow {
public:
    NativeWindow(SDL_Window* window, ImGuiContext* context);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    Uint32 id() const { return id_; }
    SDL_Window* sdl_window() const { return window_; }
    ImGuiContext* context() const { return context_; }

    // The user asked to close it (window button, Alt+F4); the application
    // decides, and closes it through the window system or clears the request.
    bool close_requested() const { return close_requested_; }
    void clear_close_request() { close_requested_ = false; }

    // Wakes the window: a frame at the next turn of the event loop, then
    // more until a frame changes nothing (a few at most), so that what the
    // toolkit settles over several frames (a pop-up opened by a click, a
    // field that takes the keyboard a frame later) is shown without waiting
    // for another event. Input and background tasks wake a window this way.
    void request_repaint() {
        request_frame();
        settle_left_ = SETTLE_FRAMES;
    }
    // One frame at the next turn of the event loop (animations, timers).
    void request_frame() { frames_wanted_ = std::max(frames_wanted_, 1); }
    bool wants_frame() const { return frames_wanted_ > 0 || !input_.empty(); }
    // The frame wanted is owed to input or to settling, and comes at once.
    bool wants_frame_now() const { return !input_.empty() || (frames_wanted_ > 0 && settle_left_ > 0); }
    // Draw again once `due` has come (the soonest of several wins).
    void request_repaint_at(std::chrono::steady_clock::time_point due) {
        if (!repaint_due_ || due < *repaint_due_) repaint_due_ = due;
    }
    // A frame when its time has come; else how long until then.
    std::optional<std::chrono::steady_clock::duration> until_repaint_due(std::chrono::steady_clock::time_point now) {
        if (!repaint_due_) return std::nullopt;
        if (*repaint_due_ > now) return *repaint_due_ - now;
        repaint_due_.reset();
        request_frame();
        return std::chrono::steady_clock::duration::zero();
    }

    // How many frames in a row may change the picture after an input or a
    // wake-up before the window stops drawing on its own; input waits for a
    // settled frame at most that long.
    static constexpr int SETTLE_FRAMES = 5;

    // Local files dropped onto the window by other programs, in the drops
    // that completed since the last frame; kept for one frame.
    const std::vector<std::string>& dropped_files() const { return dropped_; }
    // A drag of another program hovers over the window.
    bool drop_hovering() const { return drop_hovering_; }
    void set_drop_hovering(bool hovering);
    // Hands `files` to the program where the pointer button held since a
    // press in this window is released (see FileDragOut).
    Status start_file_drag(std::vector<std::filesystem::path> files);
    // The platform lets files be dragged out of this window (X11).
    bool can_drag_files() const;
    void set_drag_out(FileDragOut* drag_out) { drag_out_ = drag_out; }

    // Takes one event addressed to this window. Input is queued in order
    // for the frames to come (prepare_input).
    void handle_event(const SDL_Event& event, float zoom);
    // Hands the toolkit the queued input this frame may see; the context
    // must be current. The toolkit keeps input as state, so a frame takes at
    // most one change of each button, and a press or a key only after a
    // frame that changed nothing (or a few frames at most): a click, then
    // typing, reach what the click opened. The rest waits for the next frame.
    void prepare_input();
    // A frame cannot be drawn (the window is minimised): its queued input is
    // dropped.
    void drop_input();
    // After the frame: pointer shape and mouse capture, only while the
    // pointer is over this window (or it holds the capture).
    void apply_pointer(const std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT>& cursors);
    // After the frame: `signature` sums up what it drew and what the
    // toolkit holds (FrameSignature); a frame that differs from the one
    // before asks for the next while the window settles.
    void frame_done(const FrameSignature& signature);
    // Seconds since this window's previous frame, which starts now.
    float take_delta_time();
    std::chrono::steady_clock::duration since_last_frame() const {
        return std::chrono::steady_clock::now() - last_frame_;
    }

private:
    SDL_Window* window_;
    ImGuiContext* context_;
    Uint32 id_;
    bool close_requested_ = false;
    bool capturing_ = false;
    int frames_wanted_ = 2;
    // Frames that may still follow while each changes the picture.
    int settle_left_ = SETTLE_FRAMES;
    std::optional<std::chrono::steady_clock::time_point> repaint_due_;
    // Input not yet handed to the toolkit, oldest first.
    std::deque<SDL_Event> input_;
    float zoom_ = 1.0f;
    // The last frame's signature, whether it differed from the one before,
    // and frames drawn since a press or a key was handed over.
    std::uint64_t last_signature_ = 0;
    bool last_changed_ = true;
    int frames_since_input_ = SETTLE_FRAMES;
    std::array<bool, 5> mouse_held_{};
    std::array<bool, 512> keys_held_{};
    // The modifiers of the last key handed over; SDL's current ones when
    // none was since the window gained the focus.
    std::optional<SDL_Keymod> key_mods_;
    char* clipboard_ = nullptr;
    std::vector<std::string> dropping_;
    std::vector<std::string> dropped_;
    bool drop_hovering_ = false;
    FileDragOut* drag_out_ = nullptr;
    std::chrono::steady_clock::time_point last_frame_ = std::chrono::steady_clock::now();

    // A held button's pointer outside the window: SDL reports it at the
    // window's edge unless it holds the capture, which it is refused while
    // the window lacks the keyboard focus; the pointer's real place then.
    void past_edge(int& x, int& y) const;
    // One queued event handed to the toolkit.
    void apply_input(const SDL_Event& event);

    static const char* clipboard_text(void* self);
    static void set_clipboard_text(void* self, const char* text);
};

}  // namespace skelvane::ui
