// Files between the files view and other programs, in a real window on the
// test display against the private sshd (internal-sftp on this machine, so
// folders are prepared and checked on disk): rows dragged out of the window
// with the real pointer (xdotool) onto another program's window, which gets
// copies of the remote files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "platform/work_folder.hpp"
#include "session_rig.hpp"
#include "ui/platform/window_system.hpp"
#include "ui/session/native_files_window.hpp"
#include "ui/session/session_bar.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool have_program(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

// A files view in a window of its own at the screen's top left.
struct WindowedFiles : SessionRig {
    TempDir root;
    ui::FontLibrary fonts;
    std::unique_ptr<ui::WindowSystem> system;
    ui::NativeWindow* native = nullptr;
    std::optional<ui::Session> s;

    WindowedFiles() {
        give_to_test_user(root.path());
        auto profile = EngineHarness::profile_for(sshd);
        profile.remote_dir = root.path().string();
        s.emplace(1, profile, ui::ViewMode::Files, ctx.settings);
    }
    ~WindowedFiles() {
        native = nullptr;
        system.reset();
        platform::remove_local_work_dir();
    }

    // False (the test skips) without a display.
    bool open_window() {
        if (!std::getenv("DISPLAY")) return false;
        EXPECT_TRUE(fonts.setup(i18n::Language::English));
        auto created = ui::WindowSystem::create(fonts);
        EXPECT_TRUE(created) << created.error().render();
        if (!created) return false;
        system = std::move(*created);
        auto window = system->open_window({.title = "files", .width = 900, .height = 600, .min_width = 100, .min_height = 100});
        EXPECT_TRUE(window);
        native = *window;
        SDL_SetWindowPosition(native->sdl_window(), 0, 0);
        return true;
    }

    void put(const std::string& name, std::string_view bytes) {
        std::ofstream(root / name) << bytes;
        give_to_test_user(root / name);
    }

    // One turn of the loop: the window's events, the session's, a frame.
    void turn() {
        system->pump_events(5ms);
        apply(*s);
        system->draw_window(*native, [this](ui::NativeWindow& window) {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("files-test", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
            const ui::FilesWindow files = ui::files_window_of(window);
            auto out = ui::session_view(*s, ctx, &files);
            if (out.notice) notices.push_back(*out.notice);
            ImGui::End();
        });
    }
    template <class Condition>
    bool turn_until(Condition done) {
        return wait_until([&] {
            turn();
            return done();
        });
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }

    // Where a text of the last frame is, on the screen.
    std::optional<SDL_Point> on_screen(std::string_view text) {
        for (const auto& run : ui::testing::drawn_texts(*native->context()))
            if (run.text == text) {
                int x = 0, y = 0;
                SDL_GetWindowPosition(native->sdl_window(), &x, &y);
                const ImVec2 c = run.centre();
                return SDL_Point{x + static_cast<int>(c.x * fonts.zoom()), y + static_cast<int>(c.y * fonts.zoom())};
            }
        return std::nullopt;
    }
};

// The other program, started with its window at (x, y).
class DropTarget {
public:
    DropTarget(const fs::path& folder, int x, int y) : folder_(folder) {
        const std::string command =
            std::string(SKELVANE_DROP_TARGET) + " '" + folder.string() + "' " + std::to_string(x) + " " + std::to_string(y);
        pipe_ = popen(command.c_str(), "r");
        char line[64] = {};
        ready_ = pipe_ && std::fgets(line, sizeof line, pipe_) && std::string_view(line) == "ready\n";
    }
    ~DropTarget() {
        std::ofstream(folder_ / ".stop");
        if (pipe_) pclose(pipe_);
    }
    bool ready() const { return ready_; }

private:
    fs::path folder_;
    FILE* pipe_ = nullptr;
    bool ready_ = false;
};

TEST(DragOut, RowsDraggedOntoAnotherProgramArriveThereAsCopies) {
    if (!have_program("xdotool")) GTEST_SKIP() << "no xdotool";
    WindowedFiles rig;
    if (!rig.open_window()) GTEST_SKIP() << "no X display";
    const std::string bytes(300000, 'x');
    rig.put("payload with blanks %.bin", bytes);
    ASSERT_TRUE(rig.connect(*rig.s));
    ASSERT_TRUE(rig.turn_until([&] { return rig.on_screen("payload with blanks %.bin").has_value(); }));

    TempDir received;
    DropTarget target(received.path(), 1200, 100);
    ASSERT_TRUE(target.ready());
    const SDL_Point row = *rig.on_screen("payload with blanks %.bin");
    auto move = [&](int x, int y) {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        rig.turns(3);
    };

    // Press on the row, drag it along and out of the window, button held.
    move(row.x, row.y);
    xdotool("mousedown 1");
    rig.turns(3);
    move(row.x + 30, row.y);
    move(1000, 300);
    // The copy is prepared, then handed to the drag while the button is held.
    ASSERT_TRUE(rig.turn_until([&] { return !rig.s->files.drag_prep && !rig.s->files.drag_out_ready; }));
    EXPECT_TRUE(rig.notices.empty()) << rig.notices.front().text;
    move(1300, 200);
    move(1310, 210);
    xdotool("mouseup 1");
    ASSERT_TRUE(rig.turn_until([&] { return fs::exists(received / ".dropped"); }));
    EXPECT_EQ(read_file(received / "payload with blanks %.bin"), bytes);
    // The toolkit learns of the release that went elsewhere.
    EXPECT_TRUE(rig.turn_until([&] { return !rig.native->context()->IO.MouseDown[0]; }));
}

}  // namespace
}  // namespace skelvane::testing
