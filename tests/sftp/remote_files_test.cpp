#include "sftp/remote_files.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/long_names.hpp"
#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

class RemoteFiles : public SftpPeerTest {
protected:
    Result<sftp::RemoteFileContent> read(std::string_view name, std::uint64_t limit) {
        return peer.harness.run(sftp::read_remote_file(client, peer.remote(name), limit));
    }
    Result<sftp::FileStamp> write(std::string_view name, std::string bytes) {
        return peer.harness.run(sftp::write_remote_file(client, peer.remote(name), std::move(bytes)));
    }
    Status rename(std::string_view from, std::string_view to) {
        return peer.harness.run(sftp::rename_no_overwrite(client, peer.remote(from), peer.remote(to)));
    }
};

TEST_F(RemoteFiles, ReadsWithinTheLimitInclusive) {
    peer.put("exact", std::string(1280, 'e'));
    auto exact = read("exact", 1280);
    ASSERT_TRUE(exact) << exact.error().render();
    EXPECT_EQ(exact->bytes, std::string(1280, 'e'));
    EXPECT_EQ(exact->stamp.size, 1280u);

    auto over = read("exact", 1279);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().render(), "Файл слишком большой (1.2 КБ), лимит 1.2 КБ");

    auto missing = read("missing", 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().render(), peer.remote("missing") + ": No such file");
}

// Large files come through many requests in flight, in order.
TEST_F(RemoteFiles, ReadsALargeFileWhole) {
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i) + ",";
    peer.put("big", big);
    peer.link("link", "big");
    auto content = read("link", 8 << 20);
    ASSERT_TRUE(content) << content.error().render();
    EXPECT_EQ(content->bytes, big);
    EXPECT_EQ(content->stamp.size, big.size());  // the target's stamp
}

// A file whose size the server does not know, or that grows, is read only
// to one byte past the limit.
TEST_F(RemoteFiles, AnEndlessFileStopsPastTheLimit) {
    peer.link("zero", "/dev/zero");
    auto zero = read("zero", 100000);
    ASSERT_FALSE(zero);
    EXPECT_TRUE(zero.error().render().starts_with("Файл слишком большой (")) << zero.error().render();
}

TEST_F(RemoteFiles, WritesReplaceTheFileWhole) {
    auto created = write("new", "hello");
    ASSERT_TRUE(created) << created.error().render();
    EXPECT_EQ(created->size, 5u);
    EXPECT_EQ(peer.content("new"), "hello");

    peer.put("kept", "old content, longer", 0640);
    auto replaced = write("kept", "");
    ASSERT_TRUE(replaced) << replaced.error().render();
    EXPECT_EQ(replaced->size, 0u);
    EXPECT_EQ(peer.content("kept"), "");
    struct stat info {};
    ASSERT_EQ(::stat(peer.remote("kept").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // A new file is written in place; an old one is replaced through a
    // hidden new file, flushed and renamed over it.
    EXPECT_EQ(peer.log_lines("fsync \"").size(), 1u) << peer.server_log();
    EXPECT_EQ(peer.log_lines("posix-rename old").size(), 1u);

    // A link stays a link: its target gets the bytes.
    peer.put("target", "x");
    peer.link("via", "target");
    ASSERT_TRUE(write("via", "through"));
    EXPECT_TRUE(std::filesystem::is_symlink(peer.remote("via")));
    EXPECT_EQ(peer.content("target"), "through");

    // Nothing is left beside the files.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(peer.files.path())) left.push_back(e.path().filename());
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"kept", "new", "target", "via"}));
}

// A name with no room for the hidden new file's suffix still gets one,
// shorter: the old file is replaced whole, never truncated in place.
TEST_F(RemoteFiles, SavesOfNamesUpToTheLimitGoThroughANewFile) {
    const auto names = names_near_the_limit();
    for (const auto& name : names) peer.put(name, "old");
    for (const auto& name : names) {
        auto saved = write(name, "new " + name);
        ASSERT_TRUE(saved) << saved.error().render();
        EXPECT_EQ(peer.content(name), "new " + name);
    }
    EXPECT_EQ(peer.log_lines("posix-rename old").size(), names.size());
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(peer.files.path())) ++left;
    EXPECT_EQ(left, names.size());
}

// Failures of saves and renames name their paths, and the server's text.
TEST_F(RemoteFiles, FailuresNameTheirPaths) {
    peer.link("full", "/dev/full");  // every write: no space left
    auto full = write("full", "text");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().render(), peer.remote("full") + ": Failure");

    peer.put("a", "A");
    auto refused = rename("a", "no_such_folder/a");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().render(),
              "переименование " + peer.remote("a") + " в " + peer.remote("no_such_folder/a") + ": No such file");
    EXPECT_EQ(peer.content("a"), "A");
}

// Without posix-rename and fsync the old file is removed, then the new one
// renamed into its place.
TEST(RemoteFilesPlainServer, ReplacesWithoutTheExtensions) {
    SftpPeer peer({"-P posix-rename,fsync,limits"});
    auto client = peer.client();
    peer.put("kept", "old content", 0600);
    auto replaced = peer.harness.run(sftp::write_remote_file(client, peer.remote("kept"), "new"));
    ASSERT_TRUE(replaced) << replaced.error().render() << peer.server_log();
    EXPECT_EQ(peer.content("kept"), "new");
    EXPECT_TRUE(peer.log_lines("posix-rename old").empty());
    EXPECT_EQ(peer.log_lines("rename old").size(), 1u);
}

TEST_F(RemoteFiles, RenameNeverReplaces) {
    peer.put("a", "A");
    peer.put("b", "B");
    peer.link("dangling", "nowhere");
    for (auto target : {"b", "dangling", "a"}) {
        auto refused = rename("a", target);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().render(), peer.remote(target) + " уже существует");
    }
    ASSERT_TRUE(rename("a", "c"));
    EXPECT_EQ(peer.content("c"), "A");
    EXPECT_FALSE(peer.exists("a"));
    EXPECT_TRUE(peer.log_lines("posix-rename old").empty());
}

}  // namespace
}  // namespace skelvane::testing
