#include "sftp/transfer.hpp"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.hpp"

namespace skelvane::sftp {
namespace {

Transfer row(std::uint64_t id, TransferState state, bool cancelled = false) {
    Transfer t;
    t.id = id;
    t.state = std::move(state);
    t.progress = std::make_shared<TransferProgress>();
    t.progress->cancelled = cancelled;
    return t;
}

TEST(TransferRows, RunningThenFailedThenFinishedNewestFirst) {
    const std::vector<Transfer> rows{
        row(5, TransferDoneState{"ok"}),         row(7, TransferFailedState{"bad"}),
        row(3, TransferRunningState{}),          row(9, TransferDoneState{"ok"}),
        row(8, TransferFailedState{"Отменено"}, true), row(4, TransferRunningState{}, true),
        row(2, TransferFailedState{"bad"}),
    };
    std::vector<std::size_t> order{0, 1, 2, 3, 4, 5, 6};
    stable_sort_transfer_rows(order, rows);
    std::vector<std::uint64_t> ids;
    for (auto i : order) ids.push_back(rows[i].id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 3, 7, 2, 9, 8, 5}));
}

TEST(TransferRows, CancelledProgressFailsTheCheck) {
    TransferProgress progress;
    progress.done = 100;
    EXPECT_TRUE(check_cancelled(progress));
    progress.cancelled = true;
    auto checked = check_cancelled(progress);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().render(), "Отменено");
}

TEST(LocalTreeSize, CountsFilesNeverLinks) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub");
    testing::write_file(dir / "tree/a", std::string(10, 'a'));
    testing::write_file(dir / "tree/sub/b", std::string(5, 'b'));
    std::filesystem::create_symlink(dir / "tree/a", dir / "tree/link");
    std::filesystem::create_directory_symlink(dir.path(), dir / "tree/sub/up");
    EXPECT_EQ(local_tree_size(dir / "tree"), 15u);
    EXPECT_EQ(local_tree_size(dir / "tree/link"), 0u);
    auto missing = local_tree_size(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().outermost(), (dir / "missing").string());
}

TEST(StagingDir, EachCallANewNumberedFolder) {
    auto first = staging_dir("drag"), second = staging_dir("drag");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), second->parent_path());
    EXPECT_TRUE(first->filename().string().starts_with("drag-"));
}

}  // namespace
}  // namespace skelvane::sftp
