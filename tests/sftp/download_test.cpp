#include "sftp/download.hpp"

#include <sys/stat.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/long_names.hpp"
#include "fixtures/sftp_peer.hpp"
#include "fixtures/wait.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : "=" + read_file(it->path())));
    std::ranges::sort(out);
    return out;
}

class Download : public SftpPeerTest {
protected:
    Status download(std::string_view remote, const fs::path& local) {
        return peer.harness.run(sftp::download_paths(client, peer.remote(remote), local, progress));
    }
    TempDir local;
    std::shared_ptr<sftp::TransferProgress> progress = std::make_shared<sftp::TransferProgress>();
};

TEST_F(Download, FoldersMergeLinksInsideAreSkippedAndLikeNamesAreNumbered) {
    peer.put("t/a:b.txt", "colon");
    peer.put("t/a?b.txt", "question");
    peer.put("t/sub/x", "xx");
    peer.put("t/empty", "");
    peer.folder("t/none");
    peer.put("elsewhere/secret", "s");
    peer.link("t/link", "../elsewhere");
    peer.link("t/file_link", "sub/x");
    fs::create_directories(local / "t");
    write_file(local / "t/mine", "kept");
    write_file(local / "t/empty", "old");

    ASSERT_TRUE(download("t", local / "t"));
    EXPECT_EQ(tree(local / "t"), (std::vector<std::string>{"a_b (2).txt=question", "a_b.txt=colon", "empty=",
                                                           "mine=kept", "none/", "sub/", "sub/x=xx"}));
    EXPECT_EQ(progress->total, 15u);
    EXPECT_EQ(progress->done, 15u);
}

// The path given is followed when it is a link.
TEST_F(Download, TheGivenLinkIsFollowed) {
    peer.put("real/f", "123");
    peer.link("link", "real");
    ASSERT_TRUE(download("link", local / "copy"));
    EXPECT_EQ(tree(local / "copy"), (std::vector<std::string>{"f=123"}));
}

// A file arrives through its own ".part" file: a user's file of that name
// stays, and so does the old file when the new one cannot be had.
TEST_F(Download, PartFilesNeverTouchTheUsersFiles) {
    peer.put("doc", "new content");
    write_file(local / "doc", "old");
    write_file(local / "doc.part", "user's own");
    ASSERT_TRUE(download("doc", local / "doc"));
    EXPECT_EQ(read_file(local / "doc"), "new content");
    EXPECT_EQ(read_file(local / "doc.part"), "user's own");

    peer.put("locked", "secret", 0000);
    write_file(local / "locked", "old");
    auto refused = download("locked", local / "locked");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().render(), "открытие " + peer.remote("locked") + ": Permission denied");
    EXPECT_EQ(tree(local.path()), (std::vector<std::string>{"doc.part=user's own", "doc=new content", "locked=old"}));

    // A folder where the file should go: the rename fails, the part goes.
    fs::create_directories(local / "dir_in_way");
    auto blocked = download("doc", local / "dir_in_way");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().render().starts_with((local / "dir_in_way").string() + ": ")) << blocked.error().render();
    EXPECT_FALSE(fs::exists(local / "dir_in_way.part"));
}

// A local link that leads back up would make the download endless.
TEST_F(Download, ALocalFolderRepeatingAnAncestorFails) {
    peer.put("t/sub/f", "f");
    fs::create_directories(local / "t");
    fs::create_directory_symlink(local / "t", local / "t/sub");
    auto looped = download("t", local / "t");
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error().render(), (local / "t/sub").string() + ": папка уже встречается выше по пути");
}

// Cancelling half-way leaves the old file and no ".part".
TEST_F(Download, ACancelKeepsTheOldFile) {
    peer.put("big", std::string(64 << 20, 'b'));
    write_file(local / "big", "old");
    auto cancelled =
        peer.cancel_midway(sftp::download_paths(client, peer.remote("big"), local / "big", progress), *progress);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().render(), "Отменено");
    EXPECT_LT(progress->done, progress->total);
    EXPECT_EQ(tree(local.path()), (std::vector<std::string>{"big=old"}));
}

// Names up to the longest the file system takes arrive whole, alone and
// inside folders, though ".part" does not fit beside them; a user's file at
// the shorter temporary name stays.
TEST_F(Download, NamesUpToTheLimitArrive) {
    const auto names = names_near_the_limit();
    std::vector<std::string> expected{"." + std::string(249, 'a') + ".part=user's"};
    for (const auto& name : names) {
        peer.put("t/" + name, std::to_string(name.size()));
        expected.push_back(name + "=" + std::to_string(name.size()));
    }
    std::ranges::sort(expected);
    fs::create_directories(local / "t");
    fs::create_directories(local / "one");
    write_file(local / "t" / ("." + std::string(249, 'a') + ".part"), "user's");
    write_file(local / "one" / ("." + std::string(249, 'a') + ".part"), "user's");

    auto whole = download("t", local / "t");
    ASSERT_TRUE(whole) << whole.error().render();
    EXPECT_EQ(tree(local / "t"), expected);
    for (const auto& name : names) {
        auto alone = download("t/" + name, local / "one" / name);
        ASSERT_TRUE(alone) << alone.error().render();
    }
    EXPECT_EQ(tree(local / "one"), expected);
}

// The files of a tree travel side by side with the outcome of one after
// another: the first failure in the tree's order is the one reported, though
// a later file fails sooner (at its open, while the first is still on its
// way to a rename that fails), and no ".part" file stays.
TEST_F(Download, TheFirstFailureInTheTreesOrderIsReported) {
    peer.put("t/f00", std::string(16 << 20, 'a'));
    peer.put("t/f01", "locked", 0000);
    for (int i = 2; i < 40; ++i) peer.put("t/f" + std::string(i < 10 ? "0" : "") + std::to_string(i), "x");
    fs::create_directories(local / "t/f00");
    auto failed = download("t", local / "t");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().render().starts_with((local / "t/f00").string() + ": ")) << failed.error().render();
    for (const auto& e : fs::recursive_directory_iterator(local.path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// An error quotes a path of kilobytes by its beginning and its end only.
TEST_F(Download, ErrorsQuoteLongPathsShort) {
    peer.put("f", "f");
    fs::path deep = local.path();
    while (deep.string().size() < 4200) deep /= std::string(250, 'd');
    auto failed = download("f", deep / "f");
    ASSERT_FALSE(failed);
    const auto text = failed.error().render();
    EXPECT_LT(text.size(), 300u) << text;
    EXPECT_TRUE(text.starts_with(local.path().string()) && text.find("d…d") != std::string::npos &&
                text.ends_with("/f.part: File name too long"))
        << text;
}

TEST_F(Download, IntoAFolderUnderTheSanitizedName) {
    peer.put("data/a", "1");
    auto made = peer.harness.run(sftp::download_into_folder(client, peer.remote("data/"), local.path(), progress));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, local / "data");
    EXPECT_EQ(read_file(local / "data/a"), "1");
}

}  // namespace
}  // namespace skelvane::testing
