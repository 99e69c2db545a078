/*
 * Ties the application state to the event loop: each turn starts with a pass that installs fonts
 * and matches the native windows to the window list, then each window is drawn through its own
 * callback. Window numbers join the two sides: natives_ maps them to native windows, and Directory
 * maps them to SDL ids for wake-ups. Number 0 is the root and keeps its entries until the program
 * ends. The callbacks lock the mutex in Shared before they touch AppState, and windows are opened
 * and closed only in the pass between frames.
 */
#include "ui/app/app.hpp"

#include "core/log.hpp"
#include "platform/memory.hpp"
#include "platform/work_folder.hpp"
#include "ui/app/app_frame.hpp"
#include "ui/app/session_tabs.hpp"
#include "ui/images/app_icon.hpp"

namespace skelvane::ui::app {

struct App::Shared {
    std::mutex mutex;
    std::unique_ptr<AppState> state;
};

// Has a mutex of its own, so a wake-up neither touches AppState nor waits for a frame that holds
// the state's mutex.
class App::Directory {
public:
    explicit Directory(RepaintHandle handle) : handle_(handle) {}

    void set(std::uint64_t number, Uint32 sdl_id) {
        std::lock_guard lock(mutex_);
        ids_[number] = sdl_id;
    }
    void erase(std::uint64_t number) {
        std::lock_guard lock(mutex_);
        ids_.erase(number);
    }
    // Copies the id under the lock and makes the request after releasing it. A number that is no
    // longer listed is ignored, which covers a late wake-up for a closed window.
    void wake(std::uint64_t number, std::chrono::milliseconds after) const {
        Uint32 id = 0;
        {
            std::lock_guard lock(mutex_);
            auto found = ids_.find(number);
            if (found == ids_.end()) return;
            id = found->second;
        }
        if (after.count() > 0) {
            handle_.request_after(id, after);
        } else {
            handle_.request(id);
        }
    }

private:
    RepaintHandle handle_;
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, Uint32> ids_;
};

WindowOptions window_builder(std::string title, SDL_Surface* icon) {
    return {.title = std::move(title), .width = 1200, .height = 760, .min_width = 640, .min_height = 420, .icon = icon};
}

App::App(WindowSystem& windows, FontLibrary& fonts)
    : windows_(windows),
      fonts_(fonts),
      directory_(std::make_shared<Directory>(windows.repaint_handle())),
      shared_(std::make_shared<Shared>()),
      icon_(app_icon_surface()) {}

Result<std::unique_ptr<App>> App::create(WindowSystem& windows, FontLibrary& fonts, NativeWindow& root,
                                         Clock::time_point started) {
    std::unique_ptr<App> app(new App(windows, fonts));
    app->started_ = started;
    // Registered before the state is built, since wake-ups for unknown numbers are dropped.
    app->directory_->set(0, root.id());
    app->natives_[0] = &root;
    fonts.on_complete_ready([handle = windows.repaint_handle()] { handle.request_all(); });
    // Builds at the current zoom. If the settings ask for another scale, the first before_frames()
    // notices the difference and builds again.
    auto install_fonts = [&fonts](i18n::Language language) {
        if (auto built = fonts.setup(language, fonts.zoom()); !built) log::app()->error("{}", built.error().render());
    };
    // Shares ownership of the directory instead of pointing at the App, so copies of this function
    // may outlive the App.
    auto wake = [directory = app->directory_](std::uint64_t window, std::chrono::milliseconds after) {
        directory->wake(window, after);
    };
    auto state = create_app_state(system_start_services(install_fonts, wake));
    // Returning here destroys the App while shared_->state is still null, which is why the
    // destructor tests it.
    if (!state) return std::unexpected(std::move(state.error()));
    (*state)->windows.front().native_window = UiThreadBound<NativeWindow*>(&root);
    app->shared_->state = std::move(*state);
    return app;
}

App::~App() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->state) {
        AppState& state = *shared_->state;
        for (AppWindow& window : state.windows) {
            close_window_sessions(window, state.session_ctx);
            window.native_window = {};
        }
    }
    // After every session has let go of its local copies.
    platform::remove_local_work_dir();
}

EventLoopHandlers App::handlers() {
    return {
        .before_frames = [this] { before_frames(); },
        .draw = [this](NativeWindow& native) { draw(native); },
        .may_close = [this](NativeWindow& native) { return may_close(native); },
    };
}

std::uint64_t App::number_of(const NativeWindow& native) const {
    for (const auto& [number, shown] : natives_)
        if (shown == &native) return number;
    // Not 0, which would be taken for the root window.
    return ~std::uint64_t{0};
}

void App::before_frames() {
    if (first_drawn_ && !first_reported_) {
        // The frame drawn in the previous turn has been presented since.
        first_reported_ = true;
        log::app()->info("first frame presented {} ms after start",
                         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
        // Start-up's bursts of allocations (the fonts above all) are over.
        platform::release_free_memory();
    }
    std::lock_guard lock(shared_->mutex);
    AppState& state = *shared_->state;
    // Fonts are baked between frames only: a new language or interface
    // scale is installed here, before any window draws with it.
    const i18n::Language language = effective_language(state);
    const float scale = state.effective_settings().ui_scale;
    // A CJK language's whole repertoire, baked in the background, replaces
    // the interface texts' glyphs when it is ready.
    if (fonts_.adopt_complete()) windows_.repaint_handle().request_all();
    if (language != state.applied_language || scale != fonts_.zoom()) {
        i18n::set_current_language(language);
        if (auto built = fonts_.setup(language, scale); !built) log::app()->error("{}", built.error().render());
        // Recorded even when the setup failed, so that the language alone does not trigger another
        // attempt every turn.
        state.applied_language = language;
        windows_.repaint_handle().request_all();
    }
    sync_native_windows(state);
}

void App::sync_native_windows(AppState& state) {
    // Set while a window is being drawn, so the closing waits until this pass.
    if (ending_) {
        // The last window closed: closing every native window ends the loop.
        for (auto& [number, native] : natives_) {
            directory_->erase(number);
            windows_.close_window(*native);
        }
        natives_.clear();
        return;
    }
    for (auto it = natives_.begin(); it != natives_.end();) {
        AppWindow* window = state.window_by_number(it->first);
        // The root is exempt: when it closes while others are open, manage_windows() moves another
        // window's content into it. Any other number goes when its window is marked closed or has
        // left the list.
        if (it->first != 0 && (!window || window->closed)) {
            directory_->erase(it->first);
            windows_.close_window(*it->second);
            it = natives_.erase(it);
        } else {
            ++it;
        }
    }
    for (AppWindow& window : state.windows) {
        if (window.closed || natives_.contains(window.number)) continue;
        auto opened = windows_.open_window(window_builder(window_title(window.number), icon_.get()));
        if (!opened) {
            log::app()->error("{}", opened.error().render());
            // Marking it closed prevents a new attempt every turn; manage_windows() later closes
            // its sessions and removes it from the list.
            window.closed = true;
            continue;
        }
        NativeWindow* native = *opened;
        if (window.initial_position)
            SDL_SetWindowPosition(native->sdl_window(), static_cast<int>(window.initial_position->x),
                                  static_cast<int>(window.initial_position->y));
        natives_[window.number] = native;
        window.native_window = UiThreadBound<NativeWindow*>(native);
        // From here on wake-ups for this number reach the window.
        directory_->set(window.number, native->id());
    }
}

void App::draw(NativeWindow& native) {
    std::lock_guard lock(shared_->mutex);
    AppState& state = *shared_->state;
    const std::uint64_t number = number_of(native);
    process_events(state, *ImGui::GetCurrentContext());

    WindowFrame frame;
    // The request is handed to this frame and cleared, so it is handled once.
    frame.os_close_requested = native.close_requested();
    native.clear_close_request();
    int x = 0, y = 0;
    SDL_GetWindowPosition(native.sdl_window(), &x, &y);
    frame.outer_position = ImVec2(static_cast<float>(x), static_cast<float>(y));
    frame.dropped_files = native.dropped_files();
    draw_window(state, number, frame);
    if (number == 0) first_drawn_ = true;

    // Comes after the drawing because it may erase or move entries of state.windows.
    const WindowChanges changes = manage_windows(state, number);
    if (changes.end_program) ending_ = true;
    // The promoted window's native window is still open here, so its place and size can be read.
    // For example, when the root closes and window 3 is promoted, its content takes number 0, the
    // root's OS window moves to where window 3 was, and the next sync_native_windows() finds no
    // window 3 and closes its native window.
    if (changes.promoted_from && natives_.contains(0)) {
        SDL_Window* root = natives_[0]->sdl_window();
        SDL_Window* from = changes.promoted_from->sdl_window();
        int w = 0, h = 0;
        SDL_GetWindowPosition(from, &x, &y);
        SDL_GetWindowSize(from, &w, &h);
        SDL_SetWindowPosition(root, x, y);
        SDL_SetWindowSize(root, w, h);
        SDL_RaiseWindow(root);
    }
    // Both cases leave native windows to close, which needs another turn of the loop.
    if (ending_ || changes.promoted_from) windows_.repaint_handle().request_all();
}

// Always refuses: the request is passed on to the AppWindow, and the native window goes only once
// sync_native_windows() closes it.
bool App::may_close(NativeWindow& native) {
    // A close request the window's frame has not taken (it was not drawn):
    // its next frame handles it.
    std::lock_guard lock(shared_->mutex);
    if (AppWindow* window = shared_->state->window_by_number(number_of(native))) window->close_requested = true;
    native.request_repaint();
    return false;
}

}  // namespace skelvane::ui::app
