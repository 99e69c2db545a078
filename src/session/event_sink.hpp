#pragma once
// The sender every background task holds to report to its session tab: it
// puts the event on the application's channel and wakes the window that
// shows the session. The core knows no GUI: waking a window is a callable the
// application injects.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "runtime/channels.hpp"
#include "session/session_event.hpp"

namespace skelvane::session {

// The application's number of one of its windows; the root window is 0.
// (Not the GUI toolkit's own window id: the application maps one to the other.)
enum class WindowId : std::uint64_t {};
inline constexpr WindowId kRootWindow{0};

struct AppMessage {
    SessionEvent event;
    std::uint64_t session_id = 0;
    std::uint64_t generation = 0;
};

using AppSender = runtime::Sender<AppMessage>;
using AppReceiver = runtime::Receiver<AppMessage>;

// Asks the GUI to repaint one window; callable from any thread.
using RepaintFn = std::function<void(WindowId)>;

// Which window shows which session; a session without an entry belongs to
// the root window. Shared by the windows and every sink.
class RepaintRoutes {
public:
    void set(std::uint64_t session_id, WindowId window);
    void erase(std::uint64_t session_id);
    WindowId window_for(std::uint64_t session_id) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, WindowId> windows_;
};

class EventSink {
public:
    EventSink(AppSender sender, std::shared_ptr<const RepaintFn> gui, std::shared_ptr<RepaintRoutes> routes,
              std::uint64_t session_id, std::uint64_t generation);

    // Never blocks and never fails for the caller: when the application is
    // gone the event is dropped. Any thread.
    void send(SessionEvent event) const;

    std::uint64_t session_id() const { return session_id_; }
    std::uint64_t generation() const { return generation_; }

private:
    AppSender sender_;
    std::shared_ptr<const RepaintFn> gui_;
    std::shared_ptr<RepaintRoutes> routes_;
    std::uint64_t session_id_;
    std::uint64_t generation_;
};

}  // namespace skelvane::session
