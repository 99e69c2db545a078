// Files between the files view and other programs, in a real window on the
// test display against the private sshd (internal-sftp on this machine, so
// folders are prepared and checked on disk): rows dragged out of the window
// with the real pointer (xdotool) onto another program's window, which gets
// copies of the remote files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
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

// Files views in windows of their own side by side from the screen's top
// left, each a session of the private sshd showing a folder of its own.
struct WindowedFiles : SessionRig {
    struct Pane {
        TempDir root;
        ui::NativeWindow* native = nullptr;
        std::optional<ui::Session> s;
    };
    ui::FontLibrary fonts;
    std::unique_ptr<ui::WindowSystem> system;
    std::deque<Pane> panes;

    ~WindowedFiles() {
        panes.clear();
        system.reset();
        platform::remove_local_work_dir();
    }

    // False (the test skips) without a display.
    bool open_windows(int count) {
        if (!std::getenv("DISPLAY")) return false;
        EXPECT_TRUE(fonts.setup(i18n::Language::English));
        auto created = ui::WindowSystem::create(fonts);
        EXPECT_TRUE(created) << created.error().render();
        if (!created) return false;
        system = std::move(*created);
        for (int i = 0; i < count; ++i) {
            Pane& pane = panes.emplace_back();
            give_to_test_user(pane.root.path());
            auto profile = EngineHarness::profile_for(sshd);
            profile.remote_dir = pane.root.path().string();
            pane.s.emplace(i + 1, profile, ui::ViewMode::Files, ctx.settings);
            auto window = system->open_window(
                {.title = "files", .width = 600, .height = 500, .min_width = 100, .min_height = 100});
            EXPECT_TRUE(window);
            pane.native = *window;
            SDL_SetWindowPosition(pane.native->sdl_window(), 650 * i, 0);
        }
        return true;
    }

    bool connect_all() {
        for (Pane& pane : panes) pane.s->connect(ctx);
        return turn_until([&] {
            return std::ranges::all_of(panes, [](const Pane& p) { return p.s->files.listed_once; });
        });
    }

    void put(Pane& pane, const std::string& name, std::string_view bytes) {
        std::ofstream(pane.root / name) << bytes;
        give_to_test_user(pane.root / name);
    }

    // Every session's events, the way the application applies them.
    void apply_all() {
        while (auto message = events.try_receive())
            for (Pane& pane : panes)
                if (message->session_id == pane.s->id && message->generation == pane.s->generation)
                    if (auto notice = pane.s->handle_event(std::move(message->event), ctx)) notices.push_back(*notice);
        for (Pane& pane : panes) answer_prompts(*pane.s);
    }

    // One turn of the loop: the windows' events, the sessions', a frame each.
    void turn() {
        system->pump_events(5ms);
        apply_all();
        for (Pane& pane : panes)
            system->draw_window(*pane.native, [&](ui::NativeWindow& window) {
                ImGui::SetNextWindowPos({0, 0});
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("files-test", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
                const ui::FilesWindow files = ui::files_window_of(window);
                auto out = ui::session_view(*pane.s, ctx, &files);
                if (out.notice) notices.push_back(*out.notice);
                ImGui::End();
            });
    }
    template <class Condition>
    bool turn_until(Condition done, std::chrono::seconds limit = 60s) {
        return wait_until(
            [&] {
                turn();
                return done();
            },
            limit);
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }

    // Where a text of a window's last frame is, on the screen.
    std::optional<SDL_Point> on_screen(const Pane& pane, std::string_view text) {
        for (const auto& run : ui::testing::drawn_texts(*pane.native->context()))
            if (run.text == text) {
                int x = 0, y = 0;
                SDL_GetWindowPosition(pane.native->sdl_window(), &x, &y);
                const ImVec2 c = run.centre();
                return SDL_Point{x + static_cast<int>(c.x * fonts.zoom()), y + static_cast<int>(c.y * fonts.zoom())};
            }
        return std::nullopt;
    }

    // The real pointer goes there, then the windows take a few turns.
    void move(int x, int y) {
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        turns(3);
    }
    // A press on `row`, dragged along the row and on to (x, y), held.
    void drag_from(SDL_Point row, int x, int y) {
        move(row.x, row.y);
        xdotool("mousedown 1");
        turns(3);
        move(row.x + 30, row.y);
        move(x, y);
    }
    // Every session connected and `name` shown in `pane`.
    bool connected_showing(const Pane& pane, std::string_view name) {
        return connect_all() && turn_until([&] { return on_screen(pane, name).has_value(); });
    }
    bool preparation_handed_out(const Pane& pane) {
        return turn_until([&] { return !pane.s->files.drag_prep && !pane.s->files.drag_out_ready; });
    }
    bool released(const Pane& pane) {
        return turn_until([&] { return !pane.native->context()->IO.MouseDown[0]; });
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
    if (!rig.open_windows(1)) GTEST_SKIP() << "no X display";
    auto& pane = rig.panes.front();
    const std::string bytes(300000, 'x');
    rig.put(pane, "payload with blanks %.bin", bytes);
    ASSERT_TRUE(rig.connected_showing(pane, "payload with blanks %.bin"));
    TempDir received;
    DropTarget target(received.path(), 1200, 100);
    ASSERT_TRUE(target.ready());

    // Out of the window with the button held: the copy is prepared, then
    // handed to the drag while the button is still held.
    rig.drag_from(*rig.on_screen(pane, "payload with blanks %.bin"), 900, 300);
    ASSERT_TRUE(rig.preparation_handed_out(pane));
    EXPECT_TRUE(rig.notices.empty()) << rig.notices.front().text;
    rig.move(1300, 200);
    rig.move(1310, 210);
    xdotool("mouseup 1");
    ASSERT_TRUE(rig.turn_until([&] { return fs::exists(received / ".dropped"); }));
    EXPECT_EQ(read_file(received / "payload with blanks %.bin"), bytes);
    // The toolkit learns of the release that went elsewhere.
    EXPECT_TRUE(rig.released(pane));
}

TEST(DragOut, EscapeCancelsTheDrag) {
    if (!have_program("xdotool")) GTEST_SKIP() << "no xdotool";
    WindowedFiles rig;
    if (!rig.open_windows(1)) GTEST_SKIP() << "no X display";
    auto& pane = rig.panes.front();
    rig.put(pane, "kept.txt", "kept");
    ASSERT_TRUE(rig.connected_showing(pane, "kept.txt"));
    TempDir received;
    DropTarget target(received.path(), 1200, 100);
    ASSERT_TRUE(target.ready());

    rig.drag_from(*rig.on_screen(pane, "kept.txt"), 900, 300);
    ASSERT_TRUE(rig.preparation_handed_out(pane));
    ASSERT_TRUE(rig.system->dragging_files());
    rig.move(1300, 200);
    // The pointer, and with it the keyboard's focus, is over the other program.
    xdotool("key Escape");
    ASSERT_TRUE(rig.turn_until([&] { return !rig.system->dragging_files(); }));
    xdotool("mouseup 1");
    EXPECT_TRUE(rig.released(pane));
    EXPECT_FALSE(fs::exists(received / ".dropped"));
}

TEST(DragOut, OntoAnotherWindowUploadsThereAndBackOntoItsOwnNothing) {
    if (!have_program("xdotool")) GTEST_SKIP() << "no xdotool";
    WindowedFiles rig;
    if (!rig.open_windows(2)) GTEST_SKIP() << "no X display";
    auto& from = rig.panes[0];
    auto& to = rig.panes[1];
    rig.put(from, "report.txt", "quarterly");
    ASSERT_TRUE(rig.connected_showing(from, "report.txt"));
    const SDL_Point row = *rig.on_screen(from, "report.txt");

    // Onto the other window: it shows where the files go, then uploads them.
    rig.drag_from(row, 625, 300);
    ASSERT_TRUE(rig.preparation_handed_out(from));
    rig.move(900, 250);
    rig.move(910, 260);
    EXPECT_TRUE(rig.turn_until([&] { return to.native->drop_hovering(); }, 5s));
    xdotool("mouseup 1");
    ASSERT_TRUE(rig.turn_until([&] { return fs::exists(to.root / "report.txt"); }));
    ASSERT_TRUE(rig.turn_until([&] { return read_file(to.root / "report.txt") == "quarterly"; }));
    EXPECT_TRUE(rig.released(from));
    EXPECT_FALSE(to.native->drop_hovering());

    // Back onto its own window: the copy comes from its own drag folder.
    ASSERT_TRUE(rig.turn_until([&] { return rig.on_screen(from, "report.txt").has_value(); }));
    rig.drag_from(row, 625, 300);
    ASSERT_TRUE(rig.preparation_handed_out(from));
    rig.move(300, 300);
    rig.move(310, 310);
    xdotool("mouseup 1");
    EXPECT_TRUE(rig.released(from));
    rig.turns(20);
    EXPECT_TRUE(from.s->files.transfers.empty());
    EXPECT_EQ(to.s->files.transfers.size(), 1u);
}

TEST(Drops, FilesDroppedOntoTheWindowAreUploadedIntoTheFolderShown) {
    WindowedFiles rig;
    if (!rig.open_windows(1)) GTEST_SKIP() << "no X display";
    auto& pane = rig.panes.front();
    ASSERT_TRUE(rig.connect_all());
    TempDir local;
    local.write("één.txt", "one");
    local.write("two words.txt", "two");
    const fs::path own = pane.s->files.staging_dirs.emplace_back(local / "drag-own");
    fs::create_directory(own);
    local.write("drag-own/copy.txt", "mine");

    auto push = [&](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        event.drop.windowID = pane.native->id();
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&event);
    };
    push(SDL_DROPBEGIN, nullptr);
    for (const auto& file : {local / "één.txt", local / "two words.txt", own / "copy.txt"}) push(SDL_DROPFILE, file.c_str());
    push(SDL_DROPCOMPLETE, nullptr);
    ASSERT_TRUE(rig.turn_until([&] {
        return fs::exists(pane.root / "two words.txt") && read_file(pane.root / "two words.txt") == "two" &&
               fs::exists(pane.root / "één.txt") && read_file(pane.root / "één.txt") == "one";
    }));
    EXPECT_FALSE(fs::exists(pane.root / "copy.txt"));
    EXPECT_EQ(pane.s->files.transfers.size(), 2u);
}

}  // namespace
}  // namespace skelvane::testing
