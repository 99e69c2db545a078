/*
 * Builds start services that keep configuration, secrets and known hosts inside the test, and
 * makes an application state from them. The wake callback handed to the state appends to a Wakes
 * record under a lock, and take() returns what has gathered and empties it, so a test can call it
 * once to discard earlier wakes. The callback holds a pointer to that record, which must therefore
 * outlive the state.
 */
#pragma once
// An application state over a private configuration folder, with an
// in-memory secret store and a record of the windows it asked to repaint.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.hpp"
#include "secrets/memory_store.hpp"
#include "ui/app/app_state.hpp"

namespace skelvane::ui::app::testing {

struct Wake {
    std::uint64_t window;
    std::chrono::milliseconds after;
    bool operator==(const Wake&) const = default;
};

class Wakes {
public:
    WakeFn fn() {
        return [this](std::uint64_t window, std::chrono::milliseconds after) {
            std::lock_guard lock(mutex_);
            wakes_.push_back({window, after});
        };
    }
    std::vector<Wake> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(wakes_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Wake> wakes_;
};

inline StartServices test_services(const std::filesystem::path& folder, Wakes& wakes, std::string locale = "en_US") {
    return {
        .locale = std::move(locale),
        .config_folder = [folder] { return config::ConfigFolder{folder, std::nullopt}; },
        .secret_store = [] { return secrets::ChosenStore{std::make_shared<secrets::MemoryStore>(), std::nullopt}; },
        .known_hosts = [](const std::filesystem::path& config) { return config / "known_hosts"; },
        .install_fonts = {},
        .wake = wakes.fn(),
        .io_threads = 1,
    };
}

inline std::unique_ptr<AppState> make_state(StartServices services) {
    auto state = create_app_state(std::move(services));
    // The error is rendered only if the check fails; a good state has none to read.
    EXPECT_TRUE(state) << state.error().render();
    return std::move(*state);
}

inline std::vector<std::string> toast_texts(const AppWindow& window) {
    std::vector<std::string> texts;
    for (const Toast& toast : window.toasts) texts.push_back(toast.message);
    return texts;
}

}  // namespace skelvane::ui::app::testing
