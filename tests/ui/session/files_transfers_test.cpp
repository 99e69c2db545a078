// Transfers started from the files tab's menus through the desktop's picker
// (a stand-in zenity on PATH), against the private sshd, checked on disk and
// in the transfers strip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files_rig.hpp"
#include "fixtures/scoped_env.hpp"
#include "i18n/i18n.hpp"
#include "ui/sftp_view/transfers.hpp"

namespace skelvane::testing {
namespace {

using i18n::tr;
namespace fs = std::filesystem;

TEST(FilesView, UploadAndDownloadMenusGoThroughThePicker) {
    FilesRig rig;
    auto& s = *rig.s;
    TempDir local;
    write_file(local / "up 1.txt", "one");
    write_file(local / "up2.txt", "two");
    fs::create_directory(local / "into");
    // A folder when asked for one, else the two files.
    write_file(local / "bin/zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (local / "args").string() +
                                         "'\ncase \"$*\" in *--directory*) echo '" + (local / "into").string() +
                                         "' ;; *) printf '%s\\n' '" + (local / "up 1.txt").string() + "' '" +
                                         (local / "up2.txt").string() + "' ;; esac\n");
    fs::permissions(local / "bin/zenity", fs::perms::owner_all);
    ScopedEnv path("PATH", (local / "bin").string());
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    const auto until = [&](auto done) {
        return wait_until([&] {
            rig.apply(s);
            rig.frames(1);
            return done();
        });
    };
    const auto all_ended = [&] { return !s.files.transfers.empty() && !ui::has_running_transfers(s.files); };

    rig.click_text(tr("⬆ Загрузить"));
    rig.frames(2);
    rig.click_text(tr("📄 Файлы…"));
    ASSERT_TRUE(until([&] { return all_ended() && rig.shows("up2.txt"); }));
    EXPECT_EQ(read_file(rig.root / "up 1.txt"), "one");
    EXPECT_EQ(read_file(rig.root / "up2.txt"), "two");
    EXPECT_TRUE(rig.ui.find_exact("⬆ up 1.txt"));  // its chip
    for (const auto& notice : rig.notices) EXPECT_FALSE(notice.error) << notice.text;

    // The entry's menu downloads it where the picker says.
    const auto file = rig.ui.find_exact("É.txt");
    ASSERT_TRUE(file);
    rig.ui.click(file->centre(), rig.draw(), ImGuiMouseButton_Right);
    rig.frames(2);
    rig.click_text(tr("⬇ Скачать…"));
    ASSERT_TRUE(until([&] { return s.files.transfers.size() == 3 && all_ended(); }));
    EXPECT_EQ(read_file(local / "into/É.txt"), "É.txt");
    EXPECT_EQ(read_file(local / "args"),
              "--file-selection\n--title=Загрузить файлы\n--multiple\n--separator=\n\n"
              "--file-selection\n--title=Куда сохранить\n--directory\n");
}

// "Отключиться" under a running download and upload: both end as cancelled
// (muted rows, nothing told), not as failed by the channel closing under
// them.
TEST(FilesView, DisconnectingCancelsTheRunningTransfers) {
    FilesRig rig;
    auto& s = *rig.s;
    TempDir local;
    // Sparse: quick to make, long enough to be caught midway.
    const auto sparse = [](const fs::path& path) {
        std::ofstream{path};
        fs::resize_file(path, 256u << 20);
    };
    sparse(rig.root / "down.bin");
    give_to_test_user(rig.root / "down.bin");
    sparse(local / "up.bin");
    fs::create_directory(local / "into");
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    const auto tasks = s.files_tasks(rig.ctx);
    ui::download_to(s.files, {rig.path("down.bin")}, local / "into", tasks);
    ui::upload_files(s.files, {local / "up.bin"}, rig.root.path().string(), tasks);
    ASSERT_EQ(s.files.transfers.size(), 2u);
    const auto progress = [&](std::size_t i) -> const std::shared_ptr<sftp::TransferProgress>& {
        return s.files.transfers.at(i).progress;
    };
    ASSERT_TRUE(wait_until([&] {
        rig.apply(s);
        return progress(0)->done > 0 && progress(1)->done > 0;
    }));
    // The files view under the session's bar, as a tab shows them.
    const std::function<void()> tab = [&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1200, 760});
        ImGui::Begin("tab", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ui::session_bar(s, rig.ctx);
        (void)ui::session_view(s, rig.ctx);
        ImGui::End();
    };
    // Neither can finish before the button is pressed.
    rig.sshd.pause();
    rig.ui.frames(2, tab);
    const auto disconnect = rig.ui.find_exact(tr("Отключиться"));
    ASSERT_TRUE(disconnect);
    rig.ui.click(disconnect->centre(), tab);
    rig.sshd.resume();
    EXPECT_FALSE(s.connected());

    // Each task drops its share of the progress once it has reported.
    ASSERT_TRUE(wait_until([&] {
        rig.apply(s);
        rig.frames(1);
        return progress(0).use_count() == 1 && progress(1).use_count() == 1;
    }));
    rig.apply(s);
    for (const auto& row : s.files.transfers) {
        ASSERT_TRUE(std::holds_alternative<sftp::TransferFailedState>(row.state)) << row.label;
        EXPECT_EQ(std::get<sftp::TransferFailedState>(row.state).message, tr("Отменено")) << row.label;
        EXPECT_EQ(sftp::transfer_row_rank(row), 2) << row.label;  // with the finished ones, muted
    }
    for (const auto& notice : rig.notices) EXPECT_FALSE(notice.error) << notice.text;
    EXPECT_TRUE(fs::is_empty(local / "into"));  // no ".part" left behind
}

}  // namespace
}  // namespace skelvane::testing
