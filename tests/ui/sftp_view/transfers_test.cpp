// Uploads and downloads started from the files view against a real server:
// rows, ids, labels, what a finished task does to its row, and cancels.
#include "ui/sftp_view/transfers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fixtures/app_events.hpp"
#include "fixtures/scoped_env.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/wait.hpp"
#include "i18n/i18n.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"

namespace skelvane::ui {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
namespace ev = session::events;

TEST(TransferLabels, NameTheLastComponent) {
    EXPECT_EQ(upload_label("/home/u/report.pdf"), "⬆ report.pdf");
    EXPECT_EQ(upload_label("/"), "⬆ ");
    EXPECT_EQ(upload_label("/home/u/.."), "⬆ ");
    EXPECT_EQ(upload_label(fs::path("/tmp/caf\xe9.txt")), "⬆ caf\uFFFD.txt");
    EXPECT_EQ(download_label("/"), "⬇ ");
    EXPECT_EQ(download_label("/var/log/"), "⬇ log");
    EXPECT_EQ(download_label("notes.txt"), "⬇ notes.txt");
}

TEST(TransferStatus, ByState) {
    sftp::Transfer row;
    row.progress = std::make_shared<sftp::TransferProgress>();
    row.started = std::chrono::steady_clock::now() + 1h;  // a clock read before the row: elapsed is 0.001 s
    EXPECT_EQ(transfer_status_text(row), "0 Б / 0 Б · 0 Б/с");
    row.progress->done = 1;
    row.progress->total = 2048;
    EXPECT_EQ(transfer_status_text(row), "1 Б / 2.0 КБ · 1000 Б/с");
    row.state = sftp::TransferDoneState{"Сохранено: /tmp/a"};
    EXPECT_EQ(transfer_status_text(row), "Сохранено: /tmp/a · 2.0 КБ");
    row.state = sftp::TransferFailedState{"нет места"};
    EXPECT_EQ(transfer_status_text(row), "нет места");
}

class ViewTransfers : public testing::SftpPeerTest {
protected:
    ViewTransfers() {
        view.sftp = client;
        view.current_dir = peer.remote("");
        view.files_view_visible = true;
    }

    // Applies what the tasks send until `rows` rows have ended; the notices
    // given on the way, in order.
    std::vector<session::Notice> finish(std::size_t rows) {
        std::vector<session::Notice> notices;
        std::size_t ended = 0;
        while (ended < rows) {
            auto message = app.next_message(60s);
            if (!message) {
                ADD_FAILURE() << "a task never reported";
                break;
            }
            if (std::holds_alternative<ev::TransferDone>(message->event)) ++ended;
            if (auto notice = apply_sftp_event(view, message->event, tasks)) notices.push_back(*notice);
        }
        return notices;
    }
    const sftp::Transfer& row(std::size_t i) const { return view.transfers.at(i); }

    config::HostProfile profile;
    FilesViewState view{profile};
    testing::AppEvents app;
    FilesTasks tasks{app.sink(), peer.harness.runtime().executor()};
    testing::TempDir local;
};

TEST_F(ViewTransfers, OneRowAndOneTaskPerUploadedPath) {
    write_file(local / "a.txt", "alpha");
    write_file(local / "tree/b.txt", "beta");
    write_file(local / "c d.txt", "gamma");
    upload_files(view, {local / "a.txt", local / "tree", local / "c d.txt"}, peer.remote(""), tasks);

    ASSERT_EQ(view.transfers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(row(i).id, i + 2);  // a new view's first id is 2
        EXPECT_TRUE(row(i).is_upload);
    }
    EXPECT_EQ(row(1).label, "⬆ tree");
    EXPECT_EQ(row(2).label, "⬆ c d.txt");

    // On screen: the rows change, nothing is told.
    EXPECT_TRUE(finish(3).empty());
    EXPECT_EQ(peer.content("a.txt"), "alpha");
    EXPECT_EQ(peer.content("tree/b.txt"), "beta");
    EXPECT_EQ(peer.content("c d.txt"), "gamma");
    EXPECT_EQ(std::get<sftp::TransferDoneState>(row(2).state).message, "c d.txt загружен в " + peer.remote(""));
    EXPECT_EQ(row(1).progress->total.load(), 4u);

    // Another view on screen: a success is told. A failure is told with the
    // row's label whatever is shown, and an upload lists the folder again.
    view.files_view_visible = false;
    upload_files(view, {local / "a.txt", local / "gone"}, peer.remote(""), tasks);
    auto notices = finish(2);
    ASSERT_EQ(notices.size(), 2u);
    std::ranges::sort(notices, {}, &session::Notice::error);  // the tasks end in either order
    EXPECT_EQ(notices[0].text, "a.txt загружен в " + peer.remote(""));
    EXPECT_TRUE(notices[1].error);
    EXPECT_TRUE(notices[1].text.starts_with("⬆ gone: ")) << notices[1].text;
    EXPECT_TRUE(std::holds_alternative<sftp::TransferFailedState>(row(4).state));
    EXPECT_TRUE(view.loading);  // a listing was asked for
    auto listing = app.next_message(60s);
    EXPECT_TRUE(listing && std::holds_alternative<ev::DirListed>(listing->event));
}

TEST_F(ViewTransfers, UploadsEndingWhileTheFolderIsListedAskForOneListingMore) {
    for (std::uint64_t id : {7, 8}) {
        sftp::Transfer& row = view.transfers.emplace_back();
        row.id = id;
        row.is_upload = true;
        row.progress = std::make_shared<sftp::TransferProgress>();
    }
    refresh_current_dir(view, tasks);
    for (std::uint64_t id : {7, 8}) {
        session::SessionEvent done = ev::TransferDone{std::string("ok"), id};
        apply_sftp_event(view, done, tasks);
    }
    // The listing that ran, then the one it was followed by; no third.
    for (int listing = 0; listing < 2; ++listing) {
        auto message = app.next_message(60s);
        ASSERT_TRUE(message && std::holds_alternative<ev::DirListed>(message->event));
        apply_sftp_event(view, message->event, tasks);
    }
    EXPECT_FALSE(view.loading);
    EXPECT_FALSE(app.next_message(50ms));
}

TEST_F(ViewTransfers, WithoutAClientNothingStarts) {
    view.sftp.reset();
    upload_files(view, {local / "a"}, "/", tasks);
    download_to(view, {"/etc/hostname"}, local.path(), tasks);
    EXPECT_TRUE(view.transfers.empty());
    EXPECT_EQ(view.next_transfer_id, 1u);
}

TEST_F(ViewTransfers, DownloadsIntoTheChosenFolder) {
    peer.put("docs/r.txt", "report");
    peer.put("one.bin", "1");
    fs::create_directory(local / "into");  // a picked folder exists
    download_to(view, {peer.remote("docs/"), peer.remote("one.bin")}, local / "into", tasks);
    ASSERT_EQ(view.transfers.size(), 2u);
    EXPECT_EQ(row(0).label, "⬇ docs");
    EXPECT_FALSE(row(0).is_upload);

    view.files_view_visible = false;
    const auto notices = finish(2);
    ASSERT_EQ(notices.size(), 2u);
    const session::Notice saved{"Сохранено: " + (local / "into/one.bin").string(), false};
    EXPECT_NE(std::ranges::find(notices, saved), notices.end());
    EXPECT_EQ(read_file(local / "into/docs/r.txt"), "report");
    EXPECT_FALSE(view.loading);  // downloads list nothing again

    // A finished event for a row cleared meanwhile changes nothing.
    view.transfers.clear();
    session::SessionEvent late = ev::TransferDone{std::string("x"), 2};
    EXPECT_FALSE(apply_sftp_event(view, late, tasks));
    EXPECT_TRUE(view.transfers.empty());
}

// Saved into one folder, names that come out alike are numbered, each row
// telling its own file.
TEST_F(ViewTransfers, DownloadsOfAlikeNamesAreNumbered) {
    peer.put("a:b", "first");
    peer.put("a?b", "second");
    view.files_view_visible = false;
    download_to(view, {peer.remote("a:b"), peer.remote("a?b")}, local.path(), tasks);
    auto notices = finish(2);
    std::ranges::sort(notices, {}, &session::Notice::text);
    EXPECT_EQ(notices, (std::vector<session::Notice>{{"Сохранено: " + (local / "a_b").string(), false},
                                                     {"Сохранено: " + (local / "a_b (2)").string(), false}}));
    EXPECT_EQ(read_file(local / "a_b"), "first");
    EXPECT_EQ(read_file(local / "a_b (2)"), "second");
}

TEST_F(ViewTransfers, ACancelledDownloadLeavesNoPartFileAndIsNotTold) {
    // Sparse: quick to make, long enough to be caught midway.
    {
        std::ofstream big(peer.remote("big.bin"));
    }
    fs::resize_file(peer.remote("big.bin"), 256u << 20);
    view.files_view_visible = false;
    download_to(view, {peer.remote("big.bin")}, local.path(), tasks);
    auto& progress = *view.transfers.front().progress;
    ASSERT_TRUE(testing::wait_until([&] { return progress.done > 0; }));
    peer.sshd.pause();
    progress.cancelled = true;
    peer.sshd.resume();

    EXPECT_TRUE(finish(1).empty());
    EXPECT_EQ(std::get<sftp::TransferFailedState>(row(0).state).message, i18n::tr("Отменено"));
    EXPECT_TRUE(fs::is_empty(local.path()));  // neither the file nor its ".part"
}

// A stand-in zenity on PATH: it records its arguments and answers a folder
// when asked for one, else two files.
TEST_F(ViewTransfers, PickersChooseWhatIsUploadedAndWhereDownloadsGo) {
    write_file(local / "a.txt", "alpha");
    write_file(local / "b c.txt", "beta");
    fs::create_directory(local / "into");
    write_file(local / "bin/zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (local / "args").string() +
                                         "'\ncase \"$*\" in *--directory*) printf '%s\\n' '" +
                                         (local / "into").string() + "' ;; *) printf '%s\\n%s\\n' '" +
                                         (local / "a.txt").string() + "' '" + (local / "b c.txt").string() +
                                         "' ;; esac\n");
    fs::permissions(local / "bin/zenity", fs::perms::owner_all);
    testing::ScopedEnv path("PATH", (local / "bin").string());
    peer.folder("sub");

    const auto answered = [&](std::size_t rows) {
        return testing::wait_until([&] {
            EXPECT_FALSE(poll_transfer_picker(view, tasks));
            return view.transfers.size() == rows;
        });
    };
    EXPECT_FALSE(choose_upload(view, false));
    ASSERT_TRUE(view.picker);
    EXPECT_FALSE(choose_download_folder(view, {"/x"}));  // one picker at a time
    // The folder shown when the picker answers takes the files.
    view.current_dir = peer.remote("sub");
    ASSERT_TRUE(answered(2));
    EXPECT_FALSE(view.picker);
    finish(2);
    EXPECT_EQ(peer.content("sub/a.txt"), "alpha");
    EXPECT_EQ(peer.content("sub/b c.txt"), "beta");

    EXPECT_FALSE(choose_download_folder(view, {peer.remote("sub/a.txt"), peer.remote("sub/b c.txt")}));
    ASSERT_TRUE(answered(4));
    finish(2);
    EXPECT_EQ(read_file(local / "into/b c.txt"), "beta");
    EXPECT_EQ(read_file(local / "args"),
              "--file-selection\n--title=Загрузить файлы\n--multiple\n--separator=\n\n"
              "--file-selection\n--title=Куда сохранить\n--directory\n");
}

TEST_F(ViewTransfers, WithoutAPickerProgramTheUserIsTold) {
    testing::ScopedEnv path("PATH", local.path().string());
    const auto notice = choose_upload(view, true);
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, (session::Notice{"Не найдена программа выбора файла (zenity или kdialog)", true}));
    EXPECT_FALSE(view.picker);
}

}  // namespace
}  // namespace skelvane::ui
