#include "sftp/upload.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "fixtures/bytes_summary.hpp"
#include "fixtures/long_names.hpp"
#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"
#include "sftp/download.hpp"

namespace skelvane::testing {
namespace {

namespace fs = std::filesystem;

class Upload : public SftpPeerTest {
protected:
    Status upload(const fs::path& path, std::string_view into = "") {
        return peer.harness.run(sftp::upload_into(client, path, peer.remote(into), progress));
    }
    std::vector<std::string> remote_names(std::string_view folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(peer.remote(folder))) out.push_back(e.path().filename());
        std::ranges::sort(out);
        return out;
    }
    TempDir local;
    std::shared_ptr<sftp::TransferProgress> progress = std::make_shared<sftp::TransferProgress>();
};

TEST_F(Upload, TreesGoInCodePointOrderIntoFoldersThatMayExist) {
    fs::create_directories(local / "tree/empty");
    write_file(local / "tree/alpha", "a");
    write_file(local / "tree/Zeta", "zz");
    write_file(local / "tree/file10", "");
    write_file(local / "tree/file2", "222");
    fs::create_symlink("/etc/passwd", local / "tree/link");
    fs::create_directory_symlink("/etc", local / "tree/dir_link");
    peer.put("tree/alpha", "an older and longer alpha");
    peer.put("tree/remote_only", "stays");

    const auto mark = peer.log_mark();
    ASSERT_TRUE(upload(local / "tree"));
    EXPECT_EQ(remote_names("tree"), (std::vector<std::string>{"Zeta", "alpha", "empty", "file10", "file2", "remote_only"}));
    EXPECT_EQ(peer.content("tree/alpha"), "a");
    EXPECT_EQ(peer.content("tree/remote_only"), "stays");
    EXPECT_EQ(progress->total, 6u);
    EXPECT_EQ(progress->done, 6u);
    std::vector<std::string> opened;
    for (const auto& line : peer.log_lines("open \"", mark)) {
        auto name = line.substr(line.find(peer.remote("tree/")) + peer.remote("tree/").size());
        opened.push_back(name.substr(0, name.find('"')));
    }
    // New files are created in place; the old alpha is replaced through a
    // hidden new file, made once alpha was found there. Files travel side by
    // side, so the server may see the others in any order.
    ASSERT_EQ(opened.size(), 5u);
    const auto hidden = std::ranges::find_if(opened, [](const auto& n) { return n.starts_with(".alpha."); });
    ASSERT_NE(hidden, opened.end());
    EXPECT_GT(hidden - opened.begin(), std::ranges::find(opened, "alpha") - opened.begin());
    opened.erase(hidden);
    std::ranges::sort(opened);
    EXPECT_EQ(opened, (std::vector<std::string>{"Zeta", "alpha", "file10", "file2"}));
}

// Remote files of the longest names are replaced through a shorter hidden
// new file, as every other old file is.
TEST_F(Upload, NamesUpToTheLimitReplaceTheirOldFiles) {
    const auto names = names_near_the_limit();
    for (const auto& name : names) {
        write_file(local / "tree" / name, name);
        peer.put("tree/" + name, "old");
    }
    const auto mark = peer.log_mark();
    auto done = upload(local / "tree");
    ASSERT_TRUE(done) << done.error().render();
    for (const auto& name : names) EXPECT_EQ(peer.content("tree/" + name), name);
    EXPECT_EQ(peer.log_lines("posix-rename old", mark).size(), names.size());
    EXPECT_EQ(remote_names("tree").size(), names.size());
}

TEST_F(Upload, LinksAloneUploadNothingAndBadPathsFail) {
    fs::create_symlink("/etc/passwd", local / "link");
    ASSERT_TRUE(upload(local / "link"));
    EXPECT_TRUE(remote_names("").empty());

    for (const fs::path& bad : {fs::path("/"), local / "..", local / "."}) {
        auto refused = upload(bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().render(), "некорректный путь " + bad.string());
    }

    // A file standing where a folder has to go.
    fs::create_directories(local / "d");
    write_file(local / "d/inner", "i");
    peer.put("d", "a file");
    auto blocked = upload(local / "d");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().render(), "создание " + peer.remote("d") + ": Failure");
    EXPECT_EQ(peer.content("d"), "a file");
}

TEST_F(Upload, ACancelLeavesTheOldRemoteFileWhole) {
    write_file(local / "first", "1");
    progress->cancelled = true;
    auto early = upload(local / "first");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().render(), "Отменено");
    EXPECT_EQ(progress->total, 1u);

    write_file(local / "big", std::string(64 << 20, 'n'));
    peer.put("big", "old");
    progress = std::make_shared<sftp::TransferProgress>();
    auto cancelled = peer.cancel_midway(sftp::upload_into(client, local / "big", peer.remote(""), progress), *progress);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().render(), "Отменено");
    EXPECT_EQ(peer.content("big"), "old");
    EXPECT_EQ(remote_names(""), (std::vector<std::string>{"big"}));
}

// The connection dies mid-transfer, both ways: originals intact, nothing hangs.
// The connection is killed from inside the transfers, once they have moved
// bytes between them and before either is half done, so neither can finish
// first.
TEST_F(Upload, AKilledConnectionLeavesOriginalsIntact) {
    constexpr std::uint64_t kSize = 64 << 20;
    write_file(local / "big", std::string(kSize, 'n'));
    peer.put("big", "old");
    peer.put("remote_big", std::string(kSize, 'r'));
    write_file(local / "remote_big", "old local");
    auto down = std::make_shared<sftp::TransferProgress>();
    std::atomic<bool> killed{false};
    auto kill_midway = [&](std::uint64_t) {
        const std::uint64_t sent = progress->done, received = down->done;
        const bool both_moved = sent > 0 && received > 0 && sent + received >= (1 << 20);
        if ((both_moved || std::max(sent, received) >= kSize / 2) && !killed.exchange(true)) peer.sshd.stop();
    };
    progress->on_counted = kill_midway;
    down->on_counted = kill_midway;
    auto up = asio::co_spawn(peer.harness.runtime().executor(),
                             sftp::upload_into(client, local / "big", peer.remote(""), progress), asio::use_future);
    auto fetch = asio::co_spawn(
        peer.harness.runtime().executor(),
        sftp::download_paths(client, peer.remote("remote_big"), local / "remote_big", down), asio::use_future);
    EXPECT_FALSE(up.get());
    EXPECT_FALSE(fetch.get());
    EXPECT_TRUE(killed);
    EXPECT_LT(progress->done + down->done, 2 * kSize);
    EXPECT_EQ(bytes_summary(peer.content("big")), bytes_summary("old"));
    EXPECT_EQ(bytes_summary(read_file(local / "remote_big")), bytes_summary("old local"));
    EXPECT_FALSE(fs::exists(local / "remote_big.part"));
}

}  // namespace
}  // namespace skelvane::testing
