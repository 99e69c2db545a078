// The clipboard's file list against real X clients: xclip reads what we own
// and owns what we read, on a private X server.
#include "platform/file_clipboard.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "fixtures/child_process.hpp"
#include "fixtures/private_display.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"
#include "fixtures/xclip.hpp"

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::xclip_in;
using testing::xclip_out;

// The display comes up before the clipboard code is prepared, because that code has to talk to
// this X server and not to the desktop's own.
class FileClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        testing::PrivateDisplay::shared();
        prepare_file_clipboard();
    }

    // A failed read is recorded as a test failure and then becomes an empty list, so a test that
    // expects no files cannot pass on an error. The limit bounds how long an owner may take to
    // answer.
    static std::vector<fs::path> read_files(std::chrono::milliseconds limit = std::chrono::milliseconds(1500)) {
        auto files = clipboard_files({.while_waiting = {}, .answer_limit = limit});
        EXPECT_TRUE(files) << files.error().render();
        return files.value_or(std::vector<fs::path>{});
    }
};

TEST_F(FileClipboard, OtherProgramsReadOurFilesInEveryFormat) {
    const std::vector<fs::path> files{"/tmp/a b.txt", "/tmp/100%", "/tmp/Отчёт"};
    ASSERT_TRUE(put_files_on_clipboard(files));
    const std::string targets = xclip_out("TARGETS");
    for (const char* target : {"TARGETS", "TIMESTAMP", "text/uri-list", "x-special/gnome-copied-files", "UTF8_STRING"})
        EXPECT_NE(targets.find(target), std::string::npos) << target;
    // Each path becomes a percent-encoded URI: the space turns into %20, the percent sign into
    // %25, and each Cyrillic letter into its two UTF-8 bytes, О being %D0%9E. Every line ends in
    // CRLF, the last one too.
    EXPECT_EQ(xclip_out("text/uri-list"),
              "file:///tmp/a%20b.txt\r\nfile:///tmp/100%25\r\nfile:///tmp/%D0%9E%D1%82%D1%87%D1%91%D1%82\r\n");
    // Here the first line is the verb, lines are parted by a bare line feed, and nothing follows
    // the last URI.
    EXPECT_EQ(xclip_out("x-special/gnome-copied-files"),
              "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/100%25\nfile:///tmp/%D0%9E%D1%82%D1%87%D1%91%D1%82");
    // The text form carries the paths as they are, with no escaping.
    EXPECT_EQ(xclip_out("UTF8_STRING"), "/tmp/a b.txt\n/tmp/100%\n/tmp/Отчёт");
    // Our own reader goes through the same owner.
    EXPECT_EQ(read_files(), files);
    // An empty list is refused rather than put up as a clipboard without files.
    EXPECT_FALSE(put_files_on_clipboard({}));
}

TEST_F(FileClipboard, ReadsLocalFileUrisOfOtherOwners) {
    // The zeroed buffer and the byte held back keep the name terminated even if it is cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    {
        // Seven lines go in and three paths come out: an empty host, localhost and this machine's
        // own name all count as local. The comment, the http link, the foreign host and the broken
        // escape %zz are dropped one by one, without failing the rest.
        auto owner = xclip_in("text/uri-list",
                              "# from a file manager\r\nfile:///srv/a%20b\r\nfile://localhost/srv/100%25\r\n"
                              "file://" + std::string(host) + "/srv/%D0%AF\r\nhttp://example.org/x\r\n"
                              "file://elsewhere/srv/x\r\nfile:///srv/bad%zz\r\n");
        EXPECT_EQ(read_files(), (std::vector<fs::path>{"/srv/a b", "/srv/100%", "/srv/Я"}));
    }
    {
        // The verb line is not taken for a path, and a cut list reads the same as a copied one.
        auto owner = xclip_in("x-special/gnome-copied-files", "cut\nfile:///srv/moved");
        EXPECT_EQ(read_files(), std::vector<fs::path>{"/srv/moved"});
    }
}

TEST_F(FileClipboard, TextSilenceAndFloodsHoldNoFiles) {
    {
        // The content looks like a file URI, but it is offered as text, and the target decides.
        auto owner = xclip_in("UTF8_STRING", "file:///srv/only-text");
        EXPECT_TRUE(read_files().empty());
    }
    {
        // Megabytes of a list: sent in pieces or refused, never taken.
        std::string flood;
        while (flood.size() < (3u << 20)) flood += "file:///srv/" + std::string(200, 'x') + "\r\n";
        auto owner = xclip_in("text/uri-list", flood);
        EXPECT_TRUE(read_files().empty());
    }
    {
        // An owner that takes the question and never answers: the wait is bounded.
        auto owner = xclip_in("text/uri-list", "file:///srv/a\r\n");
        owner->pause();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(read_files(std::chrono::milliseconds(300)).empty());
        // The bound is far above the 300 ms limit, so a slow machine passes while an endless wait
        // does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        owner->resume();
    }
}

TEST_F(FileClipboard, AnotherOwnerTakesTheClipboardAndWeTakeItBack) {
    ASSERT_TRUE(put_files_on_clipboard({"/tmp/ours"}));
    {
        auto owner = xclip_in("UTF8_STRING", "someone else's text");
        EXPECT_EQ(xclip_out("UTF8_STRING"), "someone else's text");
        EXPECT_TRUE(read_files().empty());
        ASSERT_TRUE(put_files_on_clipboard({"/tmp/ours again"}));
        // xclip ends once it has lost the clipboard.
        EXPECT_TRUE(testing::wait_until([&] { return ::kill(owner->pid(), 0) != 0 || xclip_out("TARGETS").find("gnome") != std::string::npos; }));
    }
    // The second list must come back, which shows that taking the clipboard again replaced the
    // first one.
    EXPECT_EQ(read_files(), std::vector<fs::path>{"/tmp/ours again"});
}

}  // namespace
}  // namespace skelvane::platform
