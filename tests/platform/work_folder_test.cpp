// The private work folder in the shared temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/work_folder.hpp"

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = make_private_folder(fs::temp_directory_path(), "work-folder-test-");
        ASSERT_TRUE(made);
        base_ = *made;
    }
    void TearDown() override {
        remove_local_work_dir();
        fs::remove_all(base_);
    }
    fs::path base_;
};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(WorkFolderTest, PrivateFoldersAreNewOwnerOnlyAndUnpredictable) {
    auto first = make_private_folder(base_, "Skelvane-1-");
    auto second = make_private_folder(base_, "Skelvane-1-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->filename().string().starts_with("Skelvane-1-"));
    EXPECT_EQ(first->filename().string().size(), std::string("Skelvane-1-XXXXXX").size());
    EXPECT_EQ(mode_of(*first), 0700u);
    EXPECT_TRUE(check_private_folder(*first));
}

TEST_F(WorkFolderTest, FoldersThatAreNotOursAreRefused) {
    const fs::path open = base_ / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path mine = base_ / "mine";
    fs::create_directory(mine);
    ::chmod(mine.c_str(), 0700);
    const fs::path link = base_ / "link";
    fs::create_directory_symlink(mine, link);
    const fs::path file = base_ / "file";
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0700);

    EXPECT_TRUE(check_private_folder(mine));
    for (const fs::path& refused : {open, link, file, base_ / "missing"})
        EXPECT_FALSE(check_private_folder(refused)) << refused;
    EXPECT_FALSE(make_private_folder(base_ / "missing", "x-"));
}

TEST_F(WorkFolderTest, TheProcessFolderLivesInTmpdirUntilRemoved) {
    ::setenv("TMPDIR", base_.c_str(), 1);
    auto folder = local_work_dir();
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(folder) << folder.error().render();
    EXPECT_EQ(folder->parent_path(), base_);
    EXPECT_TRUE(folder->filename().string().starts_with("Skelvane-" + std::to_string(::getpid()) + "-"));
    EXPECT_EQ(local_work_dir().value_or(fs::path()), *folder);

    // Opened to others behind our back: no longer used.
    ::chmod(folder->c_str(), 0777);
    EXPECT_FALSE(local_work_dir());
    ::chmod(folder->c_str(), 0700);

    fs::create_directories(*folder / "edit-1");
    std::ofstream(*folder / "edit-1" / "copy.txt") << "text";
    remove_local_work_dir();
    EXPECT_FALSE(fs::exists(*folder));
}

TEST(TemporaryFolder, OnlyAnAbsoluteTmpdirCounts) {
    const char* original = std::getenv("TMPDIR");
    const std::string saved = original ? original : "";
    ::setenv("TMPDIR", "relative/dir", 1);
    EXPECT_EQ(temporary_folder(), fs::path("/tmp"));
    ::setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(temporary_folder(), fs::path("/var/tmp"));
    ::unsetenv("TMPDIR");
    EXPECT_EQ(temporary_folder(), fs::path("/tmp"));
    if (original) ::setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace skelvane::platform
