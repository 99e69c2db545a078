// Remote files copied to the system clipboard from a session's files view,
// against the private sshd (files checked on disk) and a private X server
// read by xclip, driven through headless frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/file_uri.hpp"
#include "fixtures/private_display.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/xclip.hpp"
#include "i18n/i18n.hpp"
#include "platform/work_folder.hpp"
#include "session_rig.hpp"
#include "ui/session/session_bar.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::testing {
namespace {

using i18n::tr;
namespace fs = std::filesystem;

// Exercises copying and pasting between a session's files view and the X clipboard in both
// directions. The rig's temporary folder is also the session's remote folder, so an upload can be
// checked by reading the disk directly. Tests call ready() before any input, send shortcuts
// through ctrl() or click menu entries found by their drawn text, and then look at the transfer
// rows, the files and the notices. Notices pile up in draw() in the order the view returns them,
// which is why tests address them by index.
struct ClipboardRig : SessionRig {
    const PrivateDisplay& display = PrivateDisplay::shared();
    TempDir root;
    ui::testing::HeadlessUi ui;
    std::optional<ui::Session> s;

    ClipboardRig() {
        give_to_test_user(root.path());
        put("a b.txt", "remote bytes");
        // The blank, the percent sign and the Cyrillic letters all need escaping in a file URI.
        put("Отчёт 100%.txt", "другие байты");
        fs::create_directory(root / "dir");
        give_to_test_user(root / "dir");
        put("dir/inner", "inner bytes");
        auto profile = EngineHarness::profile_for(sshd);
        profile.remote_dir = root.path().string();
        s.emplace(1, profile, ui::ViewMode::Files, ctx.settings);
    }
    ~ClipboardRig() { platform::remove_local_work_dir(); }
    void put(const std::string& name, std::string_view bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the owner changes. A parent folder must already exist, hence "dir" is created
        // before "dir/inner".
        std::ofstream(root / name) << bytes;
        give_to_test_user(root / name);
    }

    std::function<void()> draw() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1200, 760});
            ImGui::Begin("clipboard-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            if (auto out = ui::session_view(*s, ctx); out.notice) notices.push_back(*out.notice);
            ImGui::End();
        };
    }
    bool ready() {
        if (!connect(*s)) return false;
        return wait_until([&] {
            apply(*s);
            ui.frames(1, draw());
            // The current folder alone does not prove that its rows are drawn, so a known row must
            // be on screen too.
            return s->files.current_dir == root.path().string() && ui.find_exact("a b.txt");
        });
    }
    void ctrl(SDL_Scancode key) {
        ui.key(SDL_SCANCODE_LCTRL, true);
        ui.press(key, draw());
        // Released before one more frame, so the view sees Ctrl go up and later input is not taken
        // as a shortcut.
        ui.key(SDL_SCANCODE_LCTRL, false);
        ui.frames(1, draw());
    }
    bool told(std::size_t count) {
        return wait_until([&] {
            apply(*s);
            ui.frames(1, draw());
            // Counts all notices since the rig was built, not new ones: the second copy of a test
            // waits for 2.
            return notices.size() >= count;
        });
    }
    // The clipboard's uri list as local paths.
    static std::vector<std::string> listed_paths() {
        std::vector<std::string> paths = uri_list_paths(xclip_out("text/uri-list"), "");
        return paths;
    }
};

TEST(FilesClipboard, CtrlCAndTheMenuPutLocalCopiesOfTheRemoteFilesOnTheClipboard) {
    ClipboardRig rig;
    ASSERT_TRUE(rig.ready());
    rig.ctrl(SDL_SCANCODE_A);
    rig.ctrl(SDL_SCANCODE_C);
    ASSERT_EQ(rig.s->files.transfers.size(), 1u);
    // Three is the number of selected entries: the folder and two files. The file inside the
    // folder is not counted separately.
    EXPECT_EQ(rig.s->files.transfers[0].label, tr("📋 В буфер: {n}", {{"n", "3"}}));
    // The clipboard is read only after this notice, since the transfer runs while frames are
    // drawn.
    ASSERT_TRUE(rig.told(1));
    EXPECT_EQ(rig.notices[0],
              (ui::Notice{tr("Скопировано в буфер: {n} — вставьте в Finder или Проводник", {{"n", "3"}}), false}));
    EXPECT_EQ(std::get<sftp::TransferDoneState>(rig.s->files.transfers[0].state).message, "3");

    const std::string targets = xclip_out("TARGETS");
    EXPECT_NE(targets.find("text/uri-list"), std::string::npos);
    EXPECT_NE(targets.find("x-special/gnome-copied-files"), std::string::npos);
    auto paths = rig.listed_paths();
    ASSERT_EQ(paths.size(), 3u);  // in the order shown: the folder first
    EXPECT_EQ(read_file(fs::path(paths[0]) / "inner"), "inner bytes");
    EXPECT_EQ(fs::path(paths[1]).filename(), "a b.txt");
    EXPECT_EQ(read_file(paths[1]), "remote bytes");
    EXPECT_EQ(read_file(paths[2]), "другие байты");
    // This format starts with the operation on a line of its own, followed by the URIs.
    EXPECT_EQ(xclip_out("x-special/gnome-copied-files").substr(0, 5), "copy\n");

    // The entry menu copies the right-clicked file alone when it is not selected.
    rig.s->files.selection.clear();
    rig.ui.frames(1, rig.draw());
    auto at = rig.ui.find_exact("Отчёт 100%.txt");
    ASSERT_TRUE(at);
    rig.ui.click(at->centre(), rig.draw(), ImGuiMouseButton_Right);
    // The menu needs frames to open and draw its entries before one can be found by text.
    rig.ui.frames(2, rig.draw());
    auto item = rig.ui.find_exact(tr("📋 Копировать"));
    ASSERT_TRUE(item);
    rig.ui.click(item->centre(), rig.draw());
    ASSERT_TRUE(rig.told(2));
    EXPECT_EQ(rig.notices[1].text, tr("Скопировано в буфер: {n} — вставьте в Finder или Проводник", {{"n", "1"}}));
    paths = rig.listed_paths();
    // One path, not four: the second copy replaced the earlier list of three.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(read_file(paths[0]), "другие байты");
}

TEST(FilesClipboard, CtrlVAndTheMenuUploadTheFilesAnotherProgramCopied) {
    ClipboardRig rig;
    TempDir local;
    write_file(local / "with blank.txt", "blank");
    write_file(local / "100% sure", "percent");
    write_file(local / "Отчёт.txt", "кириллица");
    fs::create_directories(local / "tree/leaf");
    write_file(local / "tree/leaf/deep", "deep");
    ASSERT_TRUE(rig.ready());

    // Text is no file list: nothing starts.
    {
        // The content is a valid URI of an existing file, so only its type, plain text, keeps it
        // from being pasted. The block ends this owner's scope before the next one offers a list.
        auto owner = xclip_in("UTF8_STRING", "file://" + local.path().string() + "/with%20blank.txt");
        rig.ctrl(SDL_SCANCODE_V);
        ASSERT_EQ(rig.notices.size(), 1u);
        EXPECT_EQ(rig.notices[0], (ui::Notice{tr("В буфере обмена нет файлов"), false}));
        EXPECT_TRUE(rig.s->files.transfers.empty());
    }

    // A file manager's list, by hand: blanks, '%', Cyrillic, a folder, a missing file.
    const std::string dir = file_uri(local.path().string());
    // Escapes are written out so the expected names do not depend on file_uri() for them:
    // "100%25%20sure" must decode once, to "100% sure". Entries end in CRLF, as the uri-list
    // format asks.
    auto owner = xclip_in("text/uri-list", dir + "/with%20blank.txt\r\n" + dir + "/100%25%20sure\r\n" + dir +
                                               "/%D0%9E%D1%82%D1%87%D1%91%D1%82.txt\r\n" + dir + "/tree\r\n" + dir +
                                               "/missing\r\n");
    rig.ctrl(SDL_SCANCODE_V);
    ASSERT_EQ(rig.notices.size(), 2u);
    // The folder counts as one entry and the missing file is counted as well, giving five.
    EXPECT_EQ(rig.notices[1], (ui::Notice{tr("Загрузка из буфера: {n}", {{"n", "5"}}), false}));
    ASSERT_EQ(rig.s->files.transfers.size(), 5u);
    // Waits until no row is running, whether it finished or failed, because the missing file
    // cannot succeed. An empty list would pass at once, so the row count is asserted first.
    ASSERT_TRUE(rig.run_until(*rig.s, [&] {
        return std::ranges::none_of(rig.s->files.transfers, [](const sftp::Transfer& row) {
            return std::holds_alternative<sftp::TransferRunningState>(row.state);
        });
    }));
    EXPECT_EQ(read_file(rig.root / "with blank.txt"), "blank");
    EXPECT_EQ(read_file(rig.root / "100% sure"), "percent");
    EXPECT_EQ(read_file(rig.root / "Отчёт.txt"), "кириллица");
    EXPECT_EQ(read_file(rig.root / "tree/leaf/deep"), "deep");
    EXPECT_FALSE(fs::exists(rig.root / "missing"));
    // The missing file's row failed and said so.
    EXPECT_TRUE(std::holds_alternative<sftp::TransferFailedState>(rig.s->files.transfers[4].state));
    EXPECT_TRUE(rig.run_until(*rig.s, [&] {
        return std::ranges::any_of(rig.notices, [](const ui::Notice& n) {
            return n.error && n.text.find("missing") != std::string::npos;
        });
    }));

    // The background menu pastes the same way.
    fs::remove(rig.root / "with blank.txt");
    rig.ui.frames(1, rig.draw());
    // A point below the last row, so the background's menu opens instead of an entry's.
    rig.ui.click({600, 700}, rig.draw(), ImGuiMouseButton_Right);
    rig.ui.frames(2, rig.draw());
    auto item = rig.ui.find_exact(tr("📋 Вставить файлы из буфера"));
    ASSERT_TRUE(item);
    rig.ui.click(item->centre(), rig.draw());
    // The last notice before this was the failure of the missing file, so a match here is a new
    // one. The list's owner is still in scope, so the same five entries are pasted.
    EXPECT_EQ(rig.notices.back(), (ui::Notice{tr("Загрузка из буфера: {n}", {{"n", "5"}}), false}));
    EXPECT_TRUE(rig.run_until(*rig.s, [&] { return fs::exists(rig.root / "with blank.txt"); }));
}

}  // namespace
}  // namespace skelvane::testing
