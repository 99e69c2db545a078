#pragma once
// A value that may be touched only by the thread that made it: a window's
// handle to its OS window, which the OS lets only the UI thread use.
#include <cstdlib>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/log.hpp"

namespace skelvane::ui::app {

// T is a handle (the OS window itself belongs to the window system), so
// dropping one releases nothing the OS guards; a drop on another thread is
// still reported, as it shows a window record leaving the UI thread.
template <class T>
class UiThreadBound {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    UiThreadBound() = default;
    explicit UiThreadBound(T value) : value_(std::move(value)) {}
    UiThreadBound(UiThreadBound&&) noexcept = default;
    UiThreadBound& operator=(UiThreadBound&&) noexcept = default;
    ~UiThreadBound() {
        if (std::this_thread::get_id() != owner_ && value_)
            log::get("skelvane::ui::native_window")
                ->warn("значение окна ОС удаляется вне потока интерфейса — оставлено");
    }

    // Stops the program when called off the owning thread: only UI-thread
    // code holds a window record, so anything else is a programming error.
    T& get() {
        if (std::this_thread::get_id() != owner_) {
            log::get("skelvane::ui::native_window")->critical("значение окна ОС используется вне потока интерфейса");
            std::abort();
        }
        return value_;
    }

private:
    T value_{};
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace skelvane::ui::app
