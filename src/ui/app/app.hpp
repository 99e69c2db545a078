#pragma once
// The application object: the state every window shares behind one mutex,
// bound to the window system that shows it. The event loop calls it between
// frames (fonts for the language and scale, opening and closing the native
// windows of the window list) and for every frame of a window.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/error.hpp"
#include "ui/app/app_state.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/images/surface.hpp"
#include "ui/platform/event_loop.hpp"
#include "ui/platform/window_system.hpp"

namespace skelvane::ui::app {

// The description of a window of the program: inner size 1200 × 760,
// at least 640 × 420, the application's icon.
WindowOptions window_builder(std::string title, SDL_Surface* icon);

class App {
public:
    // Builds the application state for the windows of `windows`, whose first
    // (the root window, titled "Skelvane") is already open. Fails only when
    // the I/O runtime cannot start.
    // `started` is when the process began; the time to the first presented
    // frame is logged (info, skelvane::ui::app).
    static Result<std::unique_ptr<App>> create(WindowSystem& windows, FontLibrary& fonts, NativeWindow& root,
                                               Clock::time_point started = Clock::now());
    // Shutdown: every session of every window is closed, then the local
    // work folder is deleted.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    EventLoopHandlers handlers();

private:
    struct Shared;
    // Which SDL window shows which window number; read by the repaint
    // requests of background tasks.
    class Directory;

    App(WindowSystem& windows, FontLibrary& fonts);
    void before_frames();
    void draw(NativeWindow& native);
    bool may_close(NativeWindow& native);
    void sync_native_windows(AppState& state);
    std::uint64_t number_of(const NativeWindow& native) const;

    WindowSystem& windows_;
    FontLibrary& fonts_;
    std::shared_ptr<Directory> directory_;
    std::shared_ptr<Shared> shared_;
    std::unordered_map<std::uint64_t, NativeWindow*> natives_;
    UniqueSurface icon_;
    bool ending_ = false;
    Clock::time_point started_;
    // The root window's first frame was drawn; reported once presented.
    bool first_drawn_ = false;
    bool first_reported_ = false;
};

}  // namespace skelvane::ui::app
