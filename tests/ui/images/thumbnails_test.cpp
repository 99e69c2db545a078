/*
 * Drives the thumbnail cache with a loader that merely records what it is asked for, so a test can
 * decide when a load ends and with what result. A request either gives back a texture or may hand
 * the file's path and stamp to the loader; the test then returns that stamp through
 * apply_thumbnail with a picture or an error. The stamp ties the two calls together, and the count
 * of running loads outlives the entries. Steps that upload a texture run inside a headless frame,
 * whose texture store tells what was uploaded and what is still alive.
 */
#include "ui/images/thumbnails.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using testing::HeadlessUi;

sftp::FileEntry image(std::string name, std::uint64_t size = 1000, std::optional<std::uint32_t> mtime = 100) {
    sftp::FileEntry entry;
    // Must come before the move below, which leaves `name` without a usable value.
    entry.path = "/pics/" + name;
    entry.name = std::move(name);
    entry.size = size;
    entry.mtime = mtime;
    return entry;
}

// 4 × 3 pixels of four bytes each, from a 400 × 300 source. The two sizes differ so that an upload
// 4 wide proves the decoded pixels were used and not the source size.
std::shared_ptr<images::DecodedImage> picture() {
    auto decoded = std::make_shared<images::DecodedImage>();
    decoded->pixels.width = 4;
    decoded->pixels.height = 3;
    decoded->pixels.pixels.assign(4 * 3 * 4, 200);
    decoded->width = 400;
    decoded->height = 300;
    return decoded;
}

// Records the loads started, as the file view's task starter would run them.
struct Loads {
    std::vector<std::pair<std::string, sftp::FileStamp>> started;
    ThumbnailLoader loader() {
        // Captures `this`, so the Loads object has to outlive the loader. Nothing is loaded here:
        // the request stays pending until the test calls apply_thumbnail.
        return [this](const std::string& path, const sftp::FileStamp& key) { started.emplace_back(path, key); };
    }
};

TEST(Thumbnails, OnlyImageFilesUpToTheLimitAreLoaded) {
    struct Case {
        sftp::FileEntry entry;
        bool loads;
    };
    // The name has an image ending, so is_dir alone must rule it out.
    sftp::FileEntry folder = image("album.png");
    folder.is_dir = true;
    const std::vector<Case> cases{
        {image("photo.JPG"), true},
        {image("image.webp"), true},
        {image(".png"), true},
        {image("notes."), false},
        {image("archive"), false},
        {image("readme.txt"), false},
        {folder, false},
        {image("exact.png", THUMB_MAX_BYTES), true},
        {image("over.png", THUMB_MAX_BYTES + 1), false},
    };
    for (const Case& c : cases) {
        // A new cache for each case, as loads left running by earlier cases would use up the three
        // slots and block later ones.
        ThumbnailCache cache;
        Loads loads;
        // The result is null whether or not a load starts; the recorded list tells the two apart.
        EXPECT_FALSE(request_thumbnail(cache, c.entry, loads.loader()));
        EXPECT_EQ(loads.started.size(), c.loads ? 1u : 0u) << c.entry.name;
    }
    ThumbnailCache cache;
    EXPECT_FALSE(request_thumbnail(cache, image("a.png"), ThumbnailLoader{}));  // not connected
    // No entry may stay behind, or the file would look pending and not be asked for once a loader
    // exists.
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.in_flight, 0u);
}

TEST(Thumbnails, LoadedOnceThenShownFromTheCacheUntilTheFileChanges) {
    HeadlessUi ui;
    ThumbnailCache cache;
    Loads loads;
    const sftp::FileEntry cat = image("cat.png");
    ui.frame([&] {
        EXPECT_FALSE(request_thumbnail(cache, cat, loads.loader()));
        EXPECT_FALSE(request_thumbnail(cache, cat, loads.loader()));  // pending: not asked again
    });
    ASSERT_EQ(loads.started.size(), 1u);
    EXPECT_EQ(loads.started[0].first, "/pics/cat.png");
    EXPECT_EQ(loads.started[0].second, (sftp::FileStamp{100, 1000}));

    const Texture* shown = nullptr;
    ui.frame([&] {
        apply_thumbnail(cache, cat.path, loads.started[0].second, picture());
        // Asked in the same frame as the result arrives: the texture is ready at once and no
        // second load starts.
        shown = request_thumbnail(cache, cat, loads.loader());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(cache.in_flight, 0u);
    ASSERT_EQ(ui.textures().uploads().size(), 1u);
    EXPECT_EQ(ui.textures().uploads()[0].width, 4);
    EXPECT_TRUE(ui.textures().uploads()[0].options.linear);
    EXPECT_EQ(loads.started.size(), 1u);

    // Re-listed after the file changed on the server: loaded again, the old
    // texture released at once.
    const sftp::FileEntry changed = image("cat.png", 2000, 200);
    ui.frame([&] { EXPECT_FALSE(request_thumbnail(cache, changed, loads.loader())); });
    ASSERT_EQ(loads.started.size(), 2u);
    EXPECT_EQ(ui.textures().live(), 0u);
    // A stale result of the older stamp shows nothing.
    ui.frame([&] { apply_thumbnail(cache, cat.path, loads.started[0].second, picture()); });
    EXPECT_EQ(ui.textures().live(), 0u);
    // The stale result did not settle the entry, which still waits for the load with stamp {200,
    // 2000}.
    EXPECT_FALSE(request_thumbnail(cache, changed, loads.loader()));
    ui.frame([&] { apply_thumbnail(cache, cat.path, loads.started[1].second, picture()); });
    EXPECT_TRUE(request_thumbnail(cache, changed, loads.loader()));
    EXPECT_EQ(ui.textures().live(), 1u);
    clear_thumbnails(cache);
    EXPECT_EQ(ui.textures().live(), 0u);
}

TEST(Thumbnails, AFailedImageIsNotTriedAgainUntilItChanges) {
    ThumbnailCache cache;
    Loads loads;
    const sftp::FileEntry broken = image("broken.png");
    request_thumbnail(cache, broken, loads.loader());
    apply_thumbnail(cache, broken.path, loads.started[0].second, std::unexpected("не удалось декодировать: x"));
    // The failed entry stays in the cache with its stamp, and that is what holds back the requests
    // of the next frames.
    EXPECT_EQ(cache.entries.at(broken.path).state, ThumbState::Failed);
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(request_thumbnail(cache, broken, loads.loader()));
    EXPECT_EQ(loads.started.size(), 1u);
    // One byte more with the same mtime already makes a different stamp, so the failure no longer
    // counts.
    request_thumbnail(cache, image("broken.png", 1001), loads.loader());
    EXPECT_EQ(loads.started.size(), 2u);
}

TEST(Thumbnails, AtMostThreeLoadsRunEvenAcrossAClear) {
    ThumbnailCache cache;
    Loads loads;
    for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) request_thumbnail(cache, image(name), loads.loader());
    ASSERT_EQ(loads.started.size(), 3u);
    EXPECT_FALSE(cache.entries.contains("/pics/4.png"));  // asked again in a later frame

    // The folder is left while the three still run: they keep counting.
    clear_thumbnails(cache);
    for (const char* name : {"5.png", "6.png"}) request_thumbnail(cache, image(name), loads.loader());
    EXPECT_EQ(loads.started.size(), 3u);

    // A result for a dropped entry frees its slot and stores nothing.
    apply_thumbnail(cache, "/pics/1.png", loads.started[0].second, std::unexpected("x"));
    EXPECT_TRUE(cache.entries.empty());
    // One slot is free: 5.png takes it as the fourth load, and 6.png is turned away again.
    request_thumbnail(cache, image("5.png"), loads.loader());
    request_thumbnail(cache, image("6.png"), loads.loader());
    ASSERT_EQ(loads.started.size(), 4u);
    EXPECT_EQ(loads.started[3].first, "/pics/5.png");
}

}  // namespace
}  // namespace skelvane::ui
