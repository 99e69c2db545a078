// Transfers started from the files tab's menus through the desktop's picker
// (a stand-in zenity on PATH), against the private sshd, checked on disk and
// in the transfers strip.
#include <gtest/gtest.h>

#include <filesystem>

#include "files_rig.hpp"
#include "fixtures/scoped_env.hpp"
#include "i18n/i18n.hpp"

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

}  // namespace
}  // namespace skelvane::testing
