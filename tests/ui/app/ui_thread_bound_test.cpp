// The OS window handle of a window record stays on the UI thread.
#include "ui/app/ui_thread_bound.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace skelvane::ui::app {
namespace {

TEST(UiThreadBoundDeathTest, UseOffTheOwningThreadStopsTheProgram) {
    int window = 7;
    UiThreadBound<int*> bound(&window);
    EXPECT_EQ(bound.get(), &window);
    EXPECT_DEATH(std::thread([&] { static_cast<void>(bound.get()); }).join(), "");
}

}  // namespace
}  // namespace skelvane::ui::app
