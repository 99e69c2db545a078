// Loading remote images for thumbnails and viewers from a real SFTP server.
#include "session/image_tasks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "images/decode.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using namespace session::events;

// Pictures are made in a local temporary folder and copied to the server, so the tasks read them
// over SFTP like any remote file.
class ImageTasks : public SftpPeerTest {
protected:
    // A picture made by ImageMagick, put on the server.
    void picture(const std::string& name, const std::string& size) {
        const std::string made = (dir / name).string();
        const std::string command = "convert -size " + size + " gradient:red-blue '" + made + "' 2>/dev/null";
        // A failed ASSERT leaves only this helper, not the test that called it; the command is
        // printed to explain the later failures.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        peer.put(name, dir.read(name));
    }
    // A missing or different event is recorded as a failure and replaced by an empty Event, so the
    // caller carries on to its own checks instead of throwing from std::get.
    template <class Event>
    Event next() {
        auto message = app.next_message(60s);
        if (!message || !std::holds_alternative<Event>(message->event)) {
            ADD_FAILURE() << "no such event";
            return Event{};
        }
        return std::move(std::get<Event>(message->event));
    }

    TempDir dir;
    AppEvents app;
};

TEST_F(ImageTasks, ThumbnailsAreSmallAndKeepTheirKey) {
    picture("wide.png", "1200x300");
    // This stamp is not taken from the file: it must come back unchanged with the result, whatever
    // the file's real one is.
    const sftp::FileStamp key{12345, 999};
    peer.harness.run(session::thumbnail_task(app.sink(), peer.remote("wide.png"), key, client));
    auto loaded = next<ThumbnailLoaded>();
    EXPECT_EQ(loaded.path, peer.remote("wide.png"));
    EXPECT_EQ(loaded.key, key);
    ASSERT_TRUE(loaded.result) << loaded.result.error();
    EXPECT_EQ((*loaded.result)->pixels.width, images::THUMB_MAX_SIDE);
    // The 4:1 shape is kept: 1200x300 shrinks to a height of 96, which goes with a width of 384.
    // The pixels have the reduced size, while width still tells the original 1200.
    EXPECT_EQ((*loaded.result)->pixels.height, 96);
    EXPECT_EQ((*loaded.result)->width, 1200u);

    peer.put("fake.png", "<html>not a picture</html>");
    peer.harness.run(session::thumbnail_task(app.sink(), peer.remote("fake.png"), key, client));
    auto fake = next<ThumbnailLoaded>();
    // The name ends in .png but the content is no picture, so the error comes from decoding, in
    // the same kind of event as a success.
    ASSERT_FALSE(fake.result);
    EXPECT_TRUE(fake.result.error().starts_with("не удалось декодировать: ")) << fake.result.error();
}

TEST_F(ImageTasks, AViewerGetsThePictureAndTheFileSize) {
    picture("photo.jpg", "640x480");
    peer.harness.run(session::image_load_task(app.sink(), peer.remote("photo.jpg"), client));
    auto loaded = next<ImageLoaded>();
    ASSERT_TRUE(loaded.result) << loaded.result.error();
    EXPECT_EQ(loaded.result->first->pixels.width, 640);
    // The second value is the size of the file in bytes, not of the decoded pixels.
    EXPECT_EQ(loaded.result->second, peer.content("photo.jpg").size());

    peer.harness.run(session::image_load_task(app.sink(), peer.remote("gone.jpg"), client));
    auto missing = next<ImageLoaded>();
    ASSERT_FALSE(missing.result);
    EXPECT_NE(missing.result.error().find(peer.remote("gone.jpg")), std::string::npos) << missing.result.error();
}

}  // namespace
}  // namespace skelvane::testing
