#pragma once
// Notifications ("toasts"): short messages in the bottom-right corner of a
// window that vanish by themselves, 5 s after they were added for
// information and 10 s for errors. Every window keeps its own list, oldest
// first; anything on the UI thread with a window at hand appends with
// `notify`, code without one queues an AppNotice that the window being drawn
// takes over.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skelvane::ui {

using ToastClock = std::chrono::steady_clock;

// A message waiting for a window; already translated and filled.
struct AppNotice {
    std::string message;
    bool error = false;
};

struct Toast {
    std::string message;
    bool error = false;
    ToastClock::time_point created;
};

// Oldest first.
using ToastList = std::vector<Toast>;

inline constexpr int TOAST_SECONDS = 5;
inline constexpr int ERROR_TOAST_SECONDS = 10;
inline constexpr std::size_t TOASTS_SHOWN = 5;

// Appends the notice as a toast created at `now`; an error is also logged at
// warning level (target skelvane::ui::app).
void notify(ToastList& toasts, AppNotice notice, ToastClock::time_point now = ToastClock::now());

// Removes the toasts whose age in whole seconds has reached their lifetime,
// keeping the order of the rest.
void expire_toasts(ToastList& toasts, ToastClock::time_point now);

// Opacity of a toast `age_seconds` old: a 0.22 s cubic fade-in times a
// 0.4 s linear fade-out before the end of its life.
float toast_opacity(double age_seconds, bool error);

struct ToastArea {
    std::uint64_t window_number = 0;
    // The window's active session shows its files, whose bottom bar the
    // toasts stay above.
    bool above_files_bar = false;
};

// Expires the list, then draws the newest five (oldest at the top) in the
// window's bottom-right corner. A primary click on a toast dismisses it.
// While a toast fades, the next frame is requested at once; while any is
// shown, the result asks the caller for a frame when the first starts to
// fade out (or, hidden, ends), so expiry goes on without input and nothing
// is drawn while the toasts stand still.
struct ToastsDrawn {
    std::optional<ToastClock::duration> repaint_after;
};
ToastsDrawn show_toasts(ToastList& toasts, const ToastArea& area, ToastClock::time_point now = ToastClock::now());

}  // namespace skelvane::ui
