/*
 * Checks the life of a toast: notify adds it to the list and logs it if it is an error, age
 * decides its opacity and its removal, and show_toasts draws the newest ones. The clock is a plain
 * time point that the tests move by hand, so limits can be hit to the millisecond without waiting.
 * ToastRig holds the list, the time and the headless UI together, and keeps what the latest frame
 * reported about the next repaint. Positions are checked against a display of 1200 × 760 points.
 */
#include "ui/notifications/notifications.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <chrono>
#include <string>

#include "core/log.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using namespace std::chrono_literals;

// The clock's epoch serves as a fixed start; only differences from it matter.
const ToastClock::time_point T0{};

TEST(Notify, AnErrorIsLoggedOnceAndEveryNoticeBecomesAToast) {
    auto records = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    records->set_pattern("%n|%l|%v");
    auto logger = log::app();
    const auto level = logger->level();
    // Warnings must get through for the record to arrive. The old level is saved above because the
    // logger is shared with other tests in the process.
    logger->set_level(spdlog::level::warn);
    logger->sinks().push_back(records);

    ToastList toasts;
    notify(toasts, {"Сохранено", false}, T0);
    notify(toasts, {"Не удалось сохранить хосты: диск полон", true}, T0 + 1s);
    // Taken off before the first ASSERT, which returns from the test on failure and would leave
    // the sink and the level changed for later tests.
    logger->sinks().pop_back();
    logger->set_level(level);

    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].message, "Сохранено");
    EXPECT_FALSE(toasts[0].error);
    EXPECT_TRUE(toasts[1].error);
    EXPECT_EQ(toasts[1].created, T0 + 1s);
    const auto logged = records->last_formatted();
    ASSERT_EQ(logged.size(), 1u);
    // An error notice is logged at warning level. The plain notice leaves no record at this level.
    EXPECT_EQ(logged[0], "skelvane::ui::app|warning|Не удалось сохранить хосты: диск полон\n");
}

TEST(ExpireToasts, InformationLivesFiveWholeSecondsAndErrorsTen) {
    struct Case {
        std::chrono::milliseconds age;
        bool error;
        bool kept;
    };
    // A toast goes as soon as its age reaches the limit: at 4999 ms it stays, at 5000 ms it is
    // gone.
    for (const Case c : {Case{4999ms, false, true}, Case{5000ms, false, false}, Case{9999ms, true, true},
                         Case{10000ms, true, false}}) {
        ToastList toasts;
        notify(toasts, {"a", c.error}, T0);
        expire_toasts(toasts, T0 + c.age);
        EXPECT_EQ(toasts.size(), c.kept ? 1u : 0u) << c.age.count() << " ms, error " << c.error;
    }
}

TEST(ToastOpacity, FadesInOverAFifthOfASecondAndOutInItsLastTwoFifths) {
    EXPECT_FLOAT_EQ(toast_opacity(0.0, false), 0.0f);
    // 0.875 is 1 - 0.5³, which a cubic ease-out gives half way through 0.22 s.
    EXPECT_NEAR(toast_opacity(0.11, false), 0.875f, 1e-6);
    EXPECT_FLOAT_EQ(toast_opacity(1.0, false), 1.0f);
    // Of the last 0.4 s, 0.2 s are left, hence one half. An error gets the same at 9.8 s, and past
    // its end the value stays at 0.
    EXPECT_NEAR(toast_opacity(4.8, false), 0.5f, 1e-6);
    EXPECT_NEAR(toast_opacity(9.8, true), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(toast_opacity(10.5, true), 0.0f);
}

// A window's toasts drawn in headless frames on a clock the test moves.
struct ToastRig {
    testing::HeadlessUi ui;
    ToastList toasts;
    ToastClock::time_point now = T0;
    ToastArea area;
    ToastsDrawn drawn;

    std::function<void()> draw() {
        // Captures `this`, so the rig must stay in place while the function is in use. `drawn` is
        // overwritten in every frame and holds the result of the latest.
        return [this] { drawn = show_toasts(toasts, area, now); };
    }
    void frames(int n = 2) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_text(text).has_value(); }
};

TEST(ShowToasts, OnlyTheNewestFiveAreShownAndAnOlderOneReturnsWhenNewerExpire) {
    ToastRig rig;
    notify(rig.toasts, {"old error", true}, rig.now);
    notify(rig.toasts, {"old info", false}, rig.now);
    // Made one second after the two old toasts, so these five are the newest and fill every place.
    for (int i = 1; i <= 5; ++i) notify(rig.toasts, {"info " + std::to_string(i), false}, rig.now + 1s);
    rig.now += 2s;
    rig.frames();
    EXPECT_FALSE(rig.shows("old error"));
    EXPECT_FALSE(rig.shows("old info"));
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(rig.shows("info " + std::to_string(i))) << i;
    // Oldest at the top, newest at the bottom.
    EXPECT_LT(rig.ui.find_text("info 1")->min.y, rig.ui.find_text("info 5")->min.y);
    // Nothing changes until the hidden information toast starts to fade out.
    ASSERT_TRUE(rig.drawn.repaint_after);
    // The hidden "old info" starts to fade 4.6 s after T0 and the time is now 2 s, which leaves
    // 2.6 s. The visible ones would not fade before 5.6 s, so hidden toasts count for the repaint
    // too.
    EXPECT_EQ(*rig.drawn.repaint_after, 2600ms);

    rig.now = T0 + 6s + 500ms;  // the information toasts have gone, the error has not
    rig.frames();
    // show_toasts removes expired toasts itself; nothing here calls expire_toasts. The five made
    // at 1 s ended at 6 s, while the error lasts until 10 s.
    EXPECT_EQ(rig.toasts.size(), 1u);
    EXPECT_TRUE(rig.shows("old error"));
    EXPECT_FALSE(rig.shows("info 5"));

    rig.now = T0 + 10s;
    rig.frames();
    EXPECT_TRUE(rig.toasts.empty());
    EXPECT_FALSE(rig.shows("old error"));
    EXPECT_FALSE(rig.drawn.repaint_after) << "nothing left to expire";
}

TEST(ShowToasts, AClickDismissesThatToastAndTheOthersKeepTheirOrder) {
    ToastRig rig;
    for (const char* text : {"first", "second", "third"}) notify(rig.toasts, {text, false}, rig.now);
    rig.now += 1s;
    rig.frames();
    const auto second = rig.ui.find_text("second");
    ASSERT_TRUE(second);
    // The click lands on the corner of the text, so the toast has to take clicks over its message
    // as well.
    rig.ui.click(second->min, rig.draw());
    ASSERT_EQ(rig.toasts.size(), 2u);
    EXPECT_EQ(rig.toasts[0].message, "first");
    EXPECT_EQ(rig.toasts[1].message, "third");
    rig.frames();
    EXPECT_FALSE(rig.shows("second"));
}

TEST(ShowToasts, SitAboveTheFilesBarWhenTheActiveSessionShowsItsFiles) {
    // The files bar lifts the stack by 36 points, from a gap of 16 to one of 52.
    for (const auto& [files, gap] : {std::pair{false, 16.0f}, std::pair{true, 52.0f}}) {
        ToastRig rig;
        rig.area.above_files_bar = files;
        notify(rig.toasts, {"saved", false}, rig.now);
        rig.now += 1s;
        rig.frames();
        const auto text = rig.ui.find_text("saved");
        ASSERT_TRUE(text);
        // The text sits inside the frame's 10-point bottom margin (plus the
        // line's own descent below the glyph boxes).
        const float bottom_of_frame = 760.0f - gap;
        // Without the bar the frame ends at 744, so the text must end between 722 and 734; with
        // it, at 708 and between 686 and 698.
        EXPECT_GT(text->max.y, bottom_of_frame - 10.0f - 12.0f) << "files " << files;
        EXPECT_LT(text->max.y, bottom_of_frame - 10.0f) << "files " << files;
        EXPECT_LT(text->max.x, 1200.0f - 16.0f - 14.0f + 0.5f);
    }
}

TEST(ShowToasts, StackedToastsShareOneRightEdge) {
    ToastRig rig;
    const std::vector<std::string> messages{
        "Saved", "Could not connect to db.example: connection refused",
        "A message long enough to wrap onto a second line inside the toast's three hundred and forty points"};
    for (const std::string& message : messages) notify(rig.toasts, {message, false}, rig.now);
    rig.now += 1s;
    rig.frames();
    std::vector<float> right_edges;
    for (const std::string& message : messages) {
        // Five letters are enough to tell the messages apart, and they stay on one line even when
        // a message wraps.
        const auto text = rig.ui.find_text(message.substr(0, 5));
        ASSERT_TRUE(text) << message;
        // Measures the toast's background around the text, since the texts themselves end at
        // different places.
        right_edges.push_back(rig.ui.fill_extent({text->min.x, text->line_middle()}).Max.x);
    }
    for (float edge : right_edges) EXPECT_NEAR(edge, right_edges.front(), 0.5f);
    EXPECT_NEAR(right_edges.front(), 1200.0f - 16.0f, 1.5f) << "inside the frame's border, 16 points from the edge";
}

TEST(ShowToasts, AFadingToastAsksForTheNextFrameAndASteadyOneDoesNot) {
    ToastRig rig;
    notify(rig.toasts, {"new", false}, rig.now);
    // Still inside the fade-in, so the opacity changes and the next frame is needed at once.
    rig.now += 100ms;
    rig.frames(1);
    EXPECT_TRUE(take_repaint_request(*rig.ui.context()));
    rig.now += 1s;
    rig.frames(2);
    // Clears what earlier frames asked for, so that the last check sees a single steady frame.
    take_repaint_request(*rig.ui.context());
    rig.frames(1);
    EXPECT_FALSE(take_repaint_request(*rig.ui.context()));
}

}  // namespace
}  // namespace skelvane::ui
