/*
 * Opens real windows on an X display and checks what they draw, which events reach them and when
 * they want another frame. Input is pushed into SDL's queue, pump_events takes it in, and the next
 * draw_window or draw_windows lets the toolkit see it, so the tests pump, then draw, then check.
 * The fixture owns the font library and the window system built on it. Tests that wait for a
 * wake-up first draw until no window wants a frame, since a leftover wish would end the wait at
 * once.
 */
#include "ui/platform/window_system.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <thread>

#include "ui/memory/temp_memory.hpp"
#include "ui/testing/screenshot.hpp"

namespace skelvane::ui {
namespace {

using namespace std::chrono_literals;

using testing::Screenshot;

// The colour of the first rectangle in draw_scene, packed as red, green, blue like the values
// Screenshot::at gives. The two must change together, or every background check fails.
constexpr std::uint32_t BACKGROUND = 0x202030;

// A known picture: a background, a red block and a line of text.
void draw_scene(Screenshot* shot) {
    // The foreground list needs no Begin and End around it, so the scene has no window frame or
    // padding to account for.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled({0, 0}, ImGui::GetIO().DisplaySize, IM_COL32(0x20, 0x20, 0x30, 255));
    // Covers x 20 to 119 and y 20 to 79, which is 100 * 60 = 6000 pixels. It ends above the text
    // at y 100, so the two can be counted apart.
    draw->AddRectFilled({20, 20}, {120, 80}, IM_COL32(255, 0, 0, 255));
    draw->AddText({20, 100}, IM_COL32(255, 255, 255, 255), "Skelvane — Подключение ✔ 📁");
    if (shot) testing::capture_frame(*shot);
}

// x and y are window coordinates before zoom: at zoom 2 a motion to 50 reaches the toolkit as 25.
// SDL_PushEvent copies the event, so a local one is enough.
void push_motion(Uint32 window_id, int x, int y) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window_id;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
}

// The modifiers travel in the event itself. Pushing an event does not change SDL's own keyboard
// state, so code that asked SDL for the current modifiers would not see these.
void push_key(Uint32 window_id, SDL_Scancode key, bool down, Uint16 mods) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = mods;
    SDL_PushEvent(&event);
}

void push_text(Uint32 window_id, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_id;
    // A longer text is cut to the event's fixed array and still ends in a null byte.
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}

class WindowSystemTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can use
    // system_ without checking it.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(fonts_.setup(i18n::Language::English));
        auto created = WindowSystem::create(fonts_);
        ASSERT_TRUE(created) << created.error().render();
        system_ = std::move(*created);
        // The real pointer stays away from the windows, which open centred.
        SDL_WarpMouseGlobal(2, 2);
    }

    // The window belongs to system_ and the caller gets only a reference, which must not be used
    // after close_window or once system_ is reset.
    NativeWindow& open(int width, int height) {
        auto window = system_->open_window(
            {.title = "test", .width = width, .height = height, .min_width = 100, .min_height = 100});
        EXPECT_TRUE(window);
        return **window;
    }

    // Draws exactly one frame. The callback has run by the time draw_window returns, so the local
    // picture is filled before it is handed back.
    Screenshot capture(NativeWindow& window) {
        Screenshot shot;
        system_->draw_window(window, [&](NativeWindow&) { draw_scene(&shot); });
        return shot;
    }

    // Declared before system_ so that it is destroyed after it: the window system was created with
    // these fonts.
    FontLibrary fonts_;
    std::unique_ptr<WindowSystem> system_;
};

TEST_F(WindowSystemTest, DrawsShapesAndTextIntoTheWindow) {
    NativeWindow& window = open(320, 200);
    Screenshot shot = capture(window);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.at(70, 50), 0xFF0000u);
    EXPECT_EQ(shot.at(300, 20), BACKGROUND);
    // Counts the pixels that differ from the background in the band the text stands in, as the
    // exact number depends on the fonts.
    int text_pixels = 0;
    for (int y = 100; y < 120; ++y)
        for (int x = 20; x < 300; ++x) text_pixels += shot.at(x, y) != BACKGROUND;
    EXPECT_GT(text_pixels, 200);
    // Block and text together account for every pixel that is not background, so a stray mark
    // anywhere else, or text outside the band, fails here.
    EXPECT_EQ(shot.count_not(BACKGROUND), 100 * 60 + text_pixels);
}

TEST_F(WindowSystemTest, ClosingOneWindowLeavesTheOtherDrawingAsBefore) {
    NativeWindow& first = open(320, 200);
    NativeWindow& second = open(320, 200);
    Screenshot before = capture(second);
    // Makes the window about to be closed the last one drawn, so the second must draw correctly
    // right after the other's state was in use.
    capture(first);
    system_->close_window(first);
    ASSERT_EQ(system_->windows().size(), 1u);
    Screenshot after = capture(second);
    EXPECT_EQ(after.rgba, before.rgba);
}

TEST_F(WindowSystemTest, EventsGoOnlyToTheWindowTheyNameAndSetThePointerInPoints) {
    NativeWindow& first = open(320, 200);
    NativeWindow& second = open(320, 200);
    // Both windows have drawn a frame before the events arrive.
    system_->draw_window(first, [](NativeWindow&) {});
    system_->draw_window(second, [](NativeWindow&) {});

    push_motion(second.id(), 50, 60);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = first.id();
    SDL_PushEvent(&close);
    system_->pump_events(0ms);
    // The close event only sets a flag. The window remains open and can still be drawn until
    // close_window is called.
    system_->draw_window(first, [](NativeWindow&) {});
    system_->draw_window(second, [](NativeWindow&) {});

    EXPECT_EQ(second.context()->IO.MousePos.x, 50.0f);
    EXPECT_EQ(second.context()->IO.MousePos.y, 60.0f);
    // The toolkit holds the pointer at a huge negative position while it has none, so this shows
    // that the motion never reached the first window.
    EXPECT_LT(first.context()->IO.MousePos.x, -1e30f);
    EXPECT_TRUE(first.close_requested());
    EXPECT_FALSE(second.close_requested());
}

TEST_F(WindowSystemTest, ZoomScalesPointsToPixelsWithFontsBakedAtTheZoomedSize) {
    // Sets the fonts up again at zoom 2 before the window is opened, replacing the setup done by
    // the fixture.
    ASSERT_TRUE(fonts_.setup(i18n::Language::English, 2.0f));
    NativeWindow& window = open(320, 200);
    Screenshot shot = capture(window);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    // A reference into the live context, so the checks after the second draw read the new pointer
    // position.
    const ImGuiIO& io = window.context()->IO;
    EXPECT_EQ(io.DisplaySize.x, 320.0f);
    EXPECT_EQ(io.DisplayFramebufferScale.x, 2.0f);
    // The red block ends at 120 points, which is pixel 240: 230 is inside it and 250 is outside.
    EXPECT_EQ(shot.at(230, 150), 0xFF0000u);  // (115, 75) points
    EXPECT_EQ(shot.at(250, 150), BACKGROUND);
    // The baked size times the scale must give 14 points whatever the zoom, for instance 28 * 0.5
    // at zoom 2.
    EXPECT_FLOAT_EQ(fonts_.atlas()->Fonts[0]->FontSize * io.FontGlobalScale, 14.0f);

    push_motion(window.id(), 50, 60);
    system_->pump_events(0ms);
    system_->draw_window(window, [](NativeWindow&) {});
    EXPECT_EQ(io.MousePos.x, 25.0f);
    EXPECT_EQ(io.MousePos.y, 30.0f);
}

TEST_F(WindowSystemTest, ARepaintRequestFromAnotherThreadWakesTheLoopForThatWindowOrForAll) {
    NativeWindow& first = open(320, 200);
    NativeWindow& second = open(320, 200);
    // Other windows of the display may send enter and leave events: only the
    // request is waited for.
    while (first.wants_frame() || second.wants_frame()) {
        system_->pump_events(0ms);
        system_->draw_windows([](NativeWindow&) {});
    }
    // The thread gets copies of the handle and the id and never touches a window. The short sleep
    // gives the loop below time to be waiting already when the request comes.
    std::thread background([handle = system_->repaint_handle(), id = second.id()] {
        std::this_thread::sleep_for(20ms);
        handle.request(id);
    });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!second.wants_frame() && std::chrono::steady_clock::now() < deadline) system_->pump_events(60s);
    background.join();
    EXPECT_TRUE(second.wants_frame());

    // Drawing uses up the wish for a frame, so the next wait can end only through request_all.
    system_->draw_windows([](NativeWindow&) {});
    system_->repaint_handle().request_all();
    while (!(first.wants_frame() && second.wants_frame()) && std::chrono::steady_clock::now() < deadline)
        system_->pump_events(60s);
    EXPECT_TRUE(first.wants_frame());
    EXPECT_TRUE(second.wants_frame());

    // A flood of requests (a shell's output in thousands of pieces) leaves
    // one event in SDL's queue, so the keys typed meanwhile are not dropped.
    system_->draw_windows([](NativeWindow&) {});
    std::thread flood([handle = system_->repaint_handle(), id = first.id()] {
        for (int i = 0; i < 100000; ++i) handle.request(id);
    });
    // Nothing pumps while the flood runs, so all 100000 requests meet the same undrained queue.
    flood.join();
    // Made while the event for the first window is still queued. It adds no second event, yet the
    // second window must still be woken.
    system_->repaint_handle().request(second.id());
    // With a null array and SDL_PEEKEVENT this counts the queued user events without removing
    // them.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
    while (!(first.wants_frame() && second.wants_frame()) && std::chrono::steady_clock::now() < deadline)
        system_->pump_events(60s);
    EXPECT_TRUE(first.wants_frame());
    EXPECT_TRUE(second.wants_frame());

    // A request left in the queue of a window system that went does not keep
    // the next one from waking.
    system_->repaint_handle().request(first.id());
    // The old window system goes before the next is created, and first and second go with it: only
    // again may be used from here on.
    system_.reset();
    auto created = WindowSystem::create(fonts_);
    ASSERT_TRUE(created);
    system_ = std::move(*created);
    NativeWindow& again = open(320, 200);
    while (again.wants_frame()) {
        system_->pump_events(0ms);
        system_->draw_windows([](NativeWindow&) {});
    }
    system_->repaint_handle().request(again.id());
    while (!again.wants_frame() && std::chrono::steady_clock::now() < deadline) system_->pump_events(60s);
    EXPECT_TRUE(again.wants_frame());
}

// Keys that arrive together (typed while a frame took long) reach the
// toolkit one a frame, each with the modifiers it was typed with and the
// text it typed.
TEST_F(WindowSystemTest, AKeyBurstKeepsItsOrderAndModifiers) {
    NativeWindow& window = open(320, 200);
    const Uint32 id = window.id();
    push_key(id, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
    push_key(id, SDL_SCANCODE_C, true, KMOD_LCTRL);
    push_key(id, SDL_SCANCODE_C, false, KMOD_LCTRL);
    push_key(id, SDL_SCANCODE_LCTRL, false, KMOD_NONE);
    push_key(id, SDL_SCANCODE_X, true, KMOD_NONE);
    push_text(id, "x");
    push_key(id, SDL_SCANCODE_X, false, KMOD_NONE);
    push_key(id, SDL_SCANCODE_RETURN, true, KMOD_NONE);
    // What one frame saw at the moment a key went down.
    struct Seen {
        SDL_Scancode key;
        bool ctrl;
        std::string text;
    };
    std::vector<Seen> seen;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        system_->pump_events(0ms);
        system_->draw_window(window, [&](NativeWindow&) {
            const ImGuiIO& io = ImGui::GetIO();
            std::string text;
            for (ImWchar c : io.InputQueueCharacters) text += static_cast<char>(c);
            // With repeat off, a key counts only in the frame it goes down. Ctrl is not in the
            // list, so its frames add nothing to seen.
            for (SDL_Scancode key : {SDL_SCANCODE_C, SDL_SCANCODE_X, SDL_SCANCODE_RETURN})
                if (ImGui::IsKeyPressed(key, false)) seen.push_back({key, io.KeyCtrl, text});
        });
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].key, SDL_SCANCODE_C);
    // The release of Ctrl was queued before the first pump. Had the whole burst been applied at
    // once, C would have been seen without it.
    EXPECT_TRUE(seen[0].ctrl);
    EXPECT_EQ(seen[1].key, SDL_SCANCODE_X);
    EXPECT_FALSE(seen[1].ctrl);
    EXPECT_EQ(seen[1].text, "x");
    EXPECT_EQ(seen[2].key, SDL_SCANCODE_RETURN);
    // The "x" belonged to the frame before and must not be delivered again with Return.
    EXPECT_EQ(seen[2].text, "");
}

void push_button(Uint32 window_id, int x, int y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_id;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// A click whose press and release arrive together (a tablet, a remote
// desktop) opens a pop-up, and keys typed at once after it go to the field
// the pop-up shows: the loop draws until the picture settles, with no
// further event, and hands the keys over only then.
TEST_F(WindowSystemTest, AClickAndTheKeysAfterItReachWhatTheClickOpenedWithoutFurtherEvents) {
    NativeWindow& window = open(320, 200);
    std::string typed;
    int keys_outside = 0;
    bool menu_drawn = false;
    auto draw = [&](NativeWindow&) {
        ImGui::SetNextWindowPos({0, 0});
        // The scene fills the window, so the 100 by 40 button sits in its top left corner, under
        // the click at (50, 20).
        ImGui::SetNextWindowSize({320, 200});
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::Button("Open", {100, 40})) ImGui::OpenPopup("menu");
        // What the list behind would take: a key while no field has the keyboard.
        if (!ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(SDL_SCANCODE_X, false)) ++keys_outside;
        // Cleared each frame, so after the loop it speaks of the last frame drawn.
        menu_drawn = false;
        if (ImGui::BeginPopup("menu")) {
            static char buffer[32];
            if (ImGui::IsWindowAppearing()) {
                buffer[0] = 0;
                // Gives the keyboard to the next widget, the field below. Asked for only as the
                // pop-up appears, or every frame would take the focus again.
                ImGui::SetKeyboardFocusHere();
            }
            ImGui::InputText("##field", buffer, sizeof buffer);
            typed = buffer;
            // The toolkit submits a new pop-up hidden while it measures it, so being open does not
            // yet mean being visible.
            menu_drawn = !ImGui::GetCurrentWindow()->Hidden;
            ImGui::EndPopup();
        }
        ImGui::End();
    };
    while (window.wants_frame()) {
        system_->pump_events(0ms);
        system_->draw_windows(draw);
    }
    const Uint32 id = window.id();
    // The whole sequence is queued before the first pump, so the keys are already waiting when the
    // click opens the pop-up.
    push_motion(id, 50, 20);
    push_button(id, 50, 20, true);
    push_button(id, 50, 20, false);
    push_key(id, SDL_SCANCODE_X, true, KMOD_NONE);
    push_text(id, "x");
    push_key(id, SDL_SCANCODE_X, false, KMOD_NONE);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Only what the window asks for itself: it stops once nothing changes.
    do {
        system_->pump_events(0ms);
        system_->draw_windows(draw);
    } while (window.wants_frame() && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(menu_drawn);
    EXPECT_EQ(typed, "x");
    EXPECT_EQ(keys_outside, 0);
}

// A view that moves while nothing happens (live counters) asks for a frame
// after a delay: the loop wakes for it by itself, and only for that window.
TEST_F(WindowSystemTest, AFrameAskedForAfterADelayComesWithoutAnyEvent) {
    NativeWindow& first = open(320, 200);
    NativeWindow& second = open(320, 200);
    while (first.wants_frame() || second.wants_frame()) {
        system_->pump_events(0ms);
        system_->draw_windows([](NativeWindow&) {});
    }
    // Called inside the draw callback, so the request belongs to the window being drawn. The check
    // after it shows that the delay does not count as an immediate wish.
    system_->draw_window(second, [](NativeWindow&) { request_repaint_after(0.05); });
    ASSERT_FALSE(second.wants_frame());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!second.wants_frame() && std::chrono::steady_clock::now() < deadline) system_->pump_events(60s);
    EXPECT_TRUE(second.wants_frame());
    EXPECT_FALSE(first.wants_frame());
}

}  // namespace
}  // namespace skelvane::ui
