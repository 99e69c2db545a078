/*
 * Checks when a watched local copy is due for upload. Each poll hands in the file's current stamp,
 * and an upload is due once two polls in a row give the same stamp and it differs from the
 * baseline. The caller then uploads and reports success through uploaded, which moves the
 * baseline; without that report the change stays pending.
 */
#include "editor/copy_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelvane::editor {
namespace {

platform::FileStamp at(std::int64_t mtime, std::uint64_t size) { return {mtime, size}; }

// Each poll's stamp and whether it uploads; a successful upload moves the
// baseline to the stamp that was uploaded.
struct Poll {
    // Empty when the file is missing or cannot be read.
    LocalStamp stamp;
    bool uploads;
};

struct Case {
    std::string name;
    LocalStamp baseline;
    std::vector<Poll> polls;
};

TEST(CopyWatch, UploadsAChangeOnlyOnceTwoPollsAgree) {
    const auto saved = at(1, 10);
    const auto again = at(2, 10);
    const auto grown = at(2, 11);
    // Waiting for a second equal stamp keeps a half-written file from being sent: in "touched
    // twice within a poll" the size goes from 10 to 11 between polls, so the wait starts over with
    // the new stamp. A missing file also clears the wait.
    const std::vector<Case> cases{
        {"no change", saved, {{saved, false}, {saved, false}, {saved, false}}},
        {"one save, then still", saved, {{again, false}, {again, true}, {again, false}, {again, false}}},
        {"touched twice within a poll", saved, {{again, false}, {grown, false}, {grown, true}, {grown, false}}},
        {"a size change alone counts", saved, {{at(1, 11), false}, {at(1, 11), true}}},
        {"deleted: nothing is sent", saved, {{std::nullopt, false}, {std::nullopt, false}, {std::nullopt, false}}},
        {"deleted, then written again", saved, {{std::nullopt, false}, {again, false}, {again, true}}},
        {"changed back before it settled", saved, {{again, false}, {saved, false}, {again, false}, {again, true}}},
        {"an unreadable baseline: the first readable stamp is a change",
         std::nullopt,
         {{saved, false}, {saved, true}, {saved, false}}},
        {"a vanished copy between two equal stamps starts over",
         saved,
         {{again, false}, {std::nullopt, false}, {again, false}, {again, true}}},
    };
    for (const Case& c : cases) {
        CopyWatch watch(c.baseline);
        for (std::size_t i = 0; i < c.polls.size(); ++i) {
            const bool uploads = watch.poll(c.polls[i].stamp);
            EXPECT_EQ(uploads, c.polls[i].uploads) << c.name << ", poll " << i;
            // Plays the part of a successful upload. Without it the later polls of the same stamp
            // would ask for another one.
            if (uploads) watch.uploaded(c.polls[i].stamp);
        }
    }
}

TEST(CopyWatch, AFailedUploadIsTriedAgainWhileTheCopyDiffers) {
    const auto saved = at(1, 10);
    const auto edited = at(2, 12);
    CopyWatch watch(saved);
    EXPECT_FALSE(watch.poll(edited));
    EXPECT_TRUE(watch.poll(edited));  // the upload fails: the baseline stays
    // Asking for an upload uses up the agreement, so a retry again takes two polls. This spaces
    // out the attempts after a failure.
    EXPECT_FALSE(watch.poll(edited));
    EXPECT_TRUE(watch.poll(edited));
    watch.uploaded(edited);
    EXPECT_FALSE(watch.poll(edited));
    EXPECT_FALSE(watch.poll(edited));
}

}  // namespace
}  // namespace skelvane::editor
