/*
 * Lists folders prepared on a test peer and checks the kind, path, size and order of the entries,
 * then sorts hand-made entries with no peer at all. In the peer tests the files are created first,
 * the listing coroutine is run to its end, and entries are picked by their place in the expected
 * order. A change in the sort rules therefore shifts the indexes used there as well.
 */
#include "sftp/listing.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

using config::SortKey;
using sftp::FileEntry;

class Listing : public SftpPeerTest {
protected:
    // Blocks until the coroutine has finished on the peer's harness, so the tests can be written
    // as plain sequential code.
    Result<std::vector<FileEntry>> list(std::string dir) {
        return peer.harness.run(sftp::list_dir(client, std::move(dir)));
    }
    std::vector<std::string> names(const std::vector<FileEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }
};

TEST_F(Listing, TellsFoldersLinksAndOtherKindsApartInNaturalOrder) {
    peer.put("file10", "0123456789");
    peer.put("file2", "ab");
    peer.put("B.txt", "");
    peer.put("a.txt", "");
    peer.folder("sub");
    peer.link("to_sub", "sub");
    peer.link("dangling", "nowhere");
    ASSERT_EQ(mkfifo(peer.remote("pipe").c_str(), 0644), 0);
    // The pipe is made by a direct system call and not by a helper of the peer, so it has to be
    // handed to the test user in a step of its own.
    give_to_test_user(peer.remote("pipe"));

    auto entries = list(peer.remote(""));
    ASSERT_TRUE(entries) << entries.error().render();
    // Folders come first, and a link to a folder counts as one. The rest goes by name without
    // regard to case, so "a.txt" precedes "B.txt", and digits compare as numbers, so "file2"
    // precedes "file10". A dangling link sorts among the files.
    EXPECT_EQ(names(*entries),
              (std::vector<std::string>{"sub", "to_sub", "a.txt", "B.txt", "dangling", "file2", "file10", "pipe"}));
    const auto& link = (*entries)[1];
    EXPECT_TRUE(link.is_dir);
    EXPECT_TRUE(link.is_symlink);
    EXPECT_EQ(link.size, 3u);  // the link's own size: "sub"
    EXPECT_TRUE(sftp::mode_is_symlink(link.permissions));
    EXPECT_EQ(link.path, peer.remote("to_sub"));
    const auto& dangling = (*entries)[4];
    EXPECT_FALSE(dangling.is_dir);
    EXPECT_TRUE(dangling.is_symlink);
    // Index 7 is the pipe, and index 6 is "file10" with its ten bytes.
    EXPECT_FALSE((*entries)[7].is_dir);
    EXPECT_EQ((*entries)[6].size, 10u);
    EXPECT_TRUE((*entries)[6].mtime);
}

TEST_F(Listing, EmptyFolderRelativeFolderAndFailure) {
    peer.folder("empty");
    auto empty = list(peer.remote("empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // "." is the login's home folder; its entries are bare names.
    auto home = list(".");
    ASSERT_TRUE(home);
    for (const auto& e : *home) EXPECT_EQ(e.path, e.name);

    auto missing = list(peer.remote("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().render(), "чтение " + peer.remote("missing") + ": No such file");
}

// A time or mode left out stays unset, like an attribute the server did not send, and the sort has
// to place such entries too.
FileEntry entry(std::string name, bool dir, std::uint64_t size = 0, std::optional<std::uint32_t> mtime = {},
                std::optional<std::uint32_t> mode = {}) {
    return FileEntry{name, "/" + name, mtime, mode, size, dir, false};
}

// Takes the entries by value because the sort works in place; the table of cases stays as it is.
std::vector<std::string> sorted(std::vector<FileEntry> entries, SortKey key, bool descending) {
    sftp::sort_file_entries(entries, key, descending);
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

TEST(FileEntryOrder, FoldersFirstThenTheKeyThenNames) {
    struct Case {
        SortKey key;
        bool descending;
        std::vector<FileEntry> entries;
        std::vector<std::string> expected;
    };
    // Folders lead even in descending order, and ties fall back to ascending names: "a" before "b"
    // at size 5. An unset time or mode ranks lowest. "img2" and "img02" have equal numbers, and
    // the shorter goes first. Permissions compare without the file type: 0120644 and 0100644 tie
    // at 0644, so "file" precedes "link" by name, and 0777 comes last.
    const std::vector<Case> cases{
        {SortKey::Name, false,
         {entry("img12.png", false), entry("img2.png", false), entry("Img3.png", false), entry("img02.png", false)},
         {"img2.png", "img02.png", "Img3.png", "img12.png"}},
        {SortKey::Size, true,
         {entry("b", false, 5), entry("a", false, 5), entry("big", false, 9), entry("d1", true, 1), entry("d2", true, 7)},
         {"d2", "d1", "big", "a", "b"}},
        {SortKey::Modified, false, {entry("new", false, 0, 20), entry("none", false), entry("old", false, 0, 10)},
         {"none", "old", "new"}},
        {SortKey::Modified, true, {entry("new", false, 0, 20), entry("none", false), entry("old", false, 0, 10)},
         {"new", "old", "none"}},
        {SortKey::Kind, false, {entry("b.C", false), entry("a.c", false), entry("README", false), entry("x.TXT", false), entry("y.txt", false)},
         {"README", "a.c", "b.C", "x.TXT", "y.txt"}},
        {SortKey::Permissions, false,
         {entry("link", false, 0, {}, 0120644), entry("file", false, 0, {}, 0100644), entry("open", false, 0, {}, 0100777), entry("none", false)},
         {"none", "file", "link", "open"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(c.entries, c.key, c.descending), c.expected);
}

// The kind is what follows the last dot, in lower case, Cyrillic included. A dot at the very start
// or end gives no kind.
TEST(FileEntryOrder, KindText) {
    EXPECT_EQ(sftp::kind_text(".bashrc"), "");
    EXPECT_EQ(sftp::kind_text("archive.tar.GZ"), "gz");
    EXPECT_EQ(sftp::kind_text("dot."), "");
    EXPECT_EQ(sftp::kind_text("README"), "");
    EXPECT_EQ(sftp::kind_text("ФАЙЛ.ТХТ"), "тхт");
}

}  // namespace
}  // namespace skelvane::testing
