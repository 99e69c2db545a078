/*
 * Exercises atomic replacement, size-limited reading and owner-only files on real temporary
 * folders. An atomic write goes through a temporary file beside the target that is then renamed
 * over it, so the tests look at the folder's names as well as at the target's content. Failures
 * are told apart by the error's chain: its length shows whether a context was added to the
 * system's reason. Some tests change the current directory, a resource limit or a signal's
 * handling for the whole process, and put it back before their first assertion, because a failed
 * assertion leaves the test at once.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "fixtures/temp_dir.hpp"

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Directory order is unspecified, hence the sort. Hidden names are listed too, so a leftover
// temporary file shows up, and its leading dot sorts it ahead of names that start with a letter.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TEST(AtomicWrite, CreatesMissingFoldersAndReplacesTheFile) {
    TempDir dir;
    fs::path target = dir / "a/b/c/hosts.toml";
    ASSERT_TRUE(write_atomic(target, "first"));
    EXPECT_EQ(testing::read_file(target), "first");
    ASSERT_TRUE(write_atomic(target, "second, longer than the first"));
    EXPECT_EQ(testing::read_file(target), "second, longer than the first");
    // Empty content is a valid write and must leave an empty file, not the old text.
    ASSERT_TRUE(write_atomic(target, ""));
    EXPECT_EQ(testing::read_file(target), "");
    // After three writes the target is the sole name left, so no temporary file outlived its
    // rename.
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"hosts.toml"});
}

TEST(AtomicWrite, PlainFileNameGoesToTheCurrentDirectory) {
    TempDir dir;
    fs::path before = fs::current_path();
    fs::current_path(dir.path());
    auto written = write_atomic("settings.toml", "x = 1\n");
    // Restored before the assertion, or a failure would leave later tests running inside a deleted
    // folder.
    fs::current_path(before);
    ASSERT_TRUE(written) << written.error().render();
    EXPECT_EQ(dir.read("settings.toml"), "x = 1\n");
}

TEST(AtomicWrite, RenameFailureRemovesTheTemporaryFileAndKeepsTheTarget) {
    TempDir dir;
    // A non-empty folder in the target's place cannot be renamed over.
    dir.write("hosts.toml/keep", "old");
    auto written = write_atomic(dir / "hosts.toml", "new");
    ASSERT_FALSE(written);
    // A failed rename is told in a single message that already holds both the path and the reason,
    // so the chain has one link.
    ASSERT_EQ(written.error().chain().size(), 1u);
    EXPECT_TRUE(written.error().render().starts_with("не удалось записать " + (dir / "hosts.toml").string() + ": "))
        << written.error().render();
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"hosts.toml"});
    EXPECT_EQ(dir.read("hosts.toml/keep"), "old");
}

TEST(AtomicWrite, FolderThatCannotBeCreatedIsNamedInTheContext) {
    TempDir dir;
    dir.write("blocker", "a file where a folder should be");
    auto written = write_atomic(dir / "blocker/sub/hosts.toml", "x");
    ASSERT_FALSE(written);
    // Two links: the context naming the folder that could not be made, and the system's reason
    // below it.
    ASSERT_EQ(written.error().chain().size(), 2u);
    EXPECT_EQ(written.error().outermost(), "не удалось создать " + (dir / "blocker/sub").string());
    EXPECT_EQ(dir.read("blocker"), "a file where a folder should be");
}

TEST(AtomicWrite, TemporaryFileThatCannotBeCreatedIsNamedInTheContext) {
    TempDir dir;
    // A name that fits the folder, but not with the temporary file's prefix and suffix added.
    std::string name(240, 'n');
    // 240 bytes fit the usual limit of 255 for one name. The temporary name adds a dot on each
    // side, 32 characters and ".tmp", which makes 278.
    dir.write(name, "old");
    auto written = write_atomic(dir / name, "new");
    ASSERT_FALSE(written);
    ASSERT_EQ(written.error().chain().size(), 2u);
    EXPECT_TRUE(written.error().outermost().starts_with("не удалось создать " + (dir / ("." + name + ".")).string()));
    EXPECT_EQ(written.error().root(), std::system_category().message(ENAMETOOLONG));
    EXPECT_EQ(dir.read(name), "old");
}

TEST(AtomicWrite, WriteFailureHasNoContextAndLeavesTheTemporaryFile) {
    TempDir dir;
    dir.write("hosts.toml", "old");
    // A file size limit makes write() fail the way a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns EFBIG instead of ending the test
    // program.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering just the soft limit lets it be raised again without privileges.
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    auto written = write_atomic(dir / "hosts.toml", "more than four bytes");
    // The limit holds for every file this process writes, so it is lifted before anything else is
    // done.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().chain().size(), 1u);
    EXPECT_EQ(written.error().render(), std::system_category().message(EFBIG));
    EXPECT_EQ(dir.read("hosts.toml"), "old");
    auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".hosts.toml.") && names[0].ends_with(".tmp")) << names[0];
    // For hosts.toml that is 12 characters for the name and its two dots, 32 in the middle and 4
    // for ".tmp", 48 in all.
    EXPECT_EQ(names[0].size(), std::string(".hosts.toml.").size() + 32 + 4);
}

TEST(AtomicWrite, PathsWithoutParentOrName) {
    // The root and the empty path are turned down for want of a parent. A path ending in ".." has
    // one but gives no file name, so it gets the other message.
    EXPECT_EQ(write_atomic("/", "x").error().render(), "у пути нет родительского каталога");
    EXPECT_EQ(write_atomic("", "x").error().render(), "у пути нет родительского каталога");
    TempDir dir;
    EXPECT_EQ(write_atomic(dir / "..", "x").error().render(), "пустое имя файла");
}

TEST(ReadFile, GivesWholeFilesUpToTheLimitAndSaysWhyNot) {
    TempDir dir;
    dir.write("ten", "0123456789");
    dir.write("folder/inside", "x");
    // The limit is inclusive: ten bytes pass at 10, and the first case below fails at 9.
    EXPECT_EQ(read_file(dir / "ten", 10), "0123456789");
    EXPECT_EQ(read_file(dir / "ten", 1 << 20), "0123456789");
    struct Case {
        fs::path path;
        std::size_t limit;
        ReadError::Kind kind;
    };
    // A missing file and a missing folder on the way both count as Missing. A folder in the file's
    // place, or a path that leads through a regular file, counts as Failed.
    for (const Case& c :
         {Case{dir / "ten", 9, ReadError::Kind::TooLarge}, Case{dir / "none", 10, ReadError::Kind::Missing},
          Case{dir / "no/such/folder", 10, ReadError::Kind::Missing}, Case{dir / "folder", 10, ReadError::Kind::Failed},
          Case{dir / "ten/below", 10, ReadError::Kind::Failed}}) {
        auto read = read_file(c.path, c.limit);
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path << ": " << read.error().text;
        EXPECT_FALSE(read.error().text.empty());
    }
}

TEST(ReadFile, AFileLongerThanItsReportedSizeIsReadWholeOrRefused) {
    // Files under /proc report a size of 0 and have more to read.
    auto status = read_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status) << status.error().text;
    EXPECT_NE(status->find("Name:"), std::string::npos);
    // The reported size of 0 is under the limit, so the refusal has to come from counting the
    // bytes as they are read.
    auto limited = read_file("/proc/self/status", 16);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().kind, ReadError::Kind::TooLarge);
}

TEST(PrivateFiles, CopiesAreOursAloneAndNeverFollowALink) {
    TempDir dir;
    const fs::path folder = dir / "work/s1-2";
    ASSERT_TRUE(ensure_private_folder(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The folder created on the way gets the same owner-only mode as the last one.
    EXPECT_EQ(fs::status(dir / "work").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(ensure_private_folder(folder));  // ours already: accepted

    const fs::path copy = folder / "notes.txt";
    testing::write_file(copy, "an older, longer text");
    // The old copy is longer and open to everyone. The mode given when a file is created does not
    // touch one that already exists, so the write has to cut the text and narrow the permissions
    // itself.
    fs::permissions(copy, fs::perms::all);
    ASSERT_TRUE(write_private_file(copy, "new"));
    EXPECT_EQ(testing::read_file(copy), "new");
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    dir.write("elsewhere", "untouched");
    // The link points to an ordinary writable file, so following it would succeed and change the
    // text checked below.
    fs::create_symlink(dir / "elsewhere", folder / "planted");
    EXPECT_FALSE(write_private_file(folder / "planted", "x"));
    EXPECT_EQ(dir.read("elsewhere"), "untouched");
    // The folder behind this link was accepted as private above, so the link itself is the ground
    // for refusal.
    fs::create_symlink(dir / "work", dir / "linked");
    EXPECT_FALSE(ensure_private_folder(dir / "linked"));
    dir.write("plain", "a file where a folder should be");
    EXPECT_FALSE(ensure_private_folder(dir / "plain"));
}

TEST(PrivateFiles, StampsFollowWritesAndVanishWithTheFile) {
    TempDir dir;
    const fs::path copy = dir / "a.txt";
    EXPECT_FALSE(file_stamp(copy));
    ASSERT_TRUE(write_private_file(copy, "12345"));
    auto first = file_stamp(copy);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5u);
    // Setting the time back by five seconds spares a wait for the clock. The size stays at 5, so
    // the time alone must make the two stamps differ.
    fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::seconds(5));
    auto older = file_stamp(copy);
    ASSERT_TRUE(older);
    EXPECT_NE(*older, *first);
    EXPECT_EQ(older->size, 5u);
    fs::remove(copy);
    EXPECT_FALSE(file_stamp(copy));
}

}  // namespace
}  // namespace skelvane::platform
