// The end of a clipboard copy and the clipboard beside the toolkit's own
// text, on a private X server read by xclip. No SSH server: events are built
// as the copy task sends them.
#include "ui/sftp_view/clipboard_files.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <future>

#include "fixtures/private_display.hpp"
#include "fixtures/xclip.hpp"
#include "i18n/i18n.hpp"
#include "platform/file_clipboard.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;
namespace ev = session::events;
using testing::xclip_out;

// The same while the toolkit, owner of the clipboard on this thread, answers.
std::string xclip_out_pumping(const std::string& target) {
    auto reading = std::async(std::launch::async, [&] { return xclip_out(target); });
    while (reading.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) SDL_PumpEvents();
    return reading.get();
}

struct ClipboardRig : ::testing::Test {
    void SetUp() override {
        testing::PrivateDisplay::shared();
        platform::prepare_file_clipboard();
    }
    FilesViewState view{config::HostProfile{}};

    sftp::Transfer& row(std::uint64_t id) {
        view.transfers.push_back({sftp::TransferRunningState{}, "📋", {}, std::make_shared<sftp::TransferProgress>(), id});
        return view.transfers.back();
    }
};

TEST_F(ClipboardRig, AReadyCopyPutsItsFilesOnTheClipboardAndEndsItsRow) {
    row(4);
    auto& copied = row(5);
    ev::ClipboardReady ready{std::vector<std::string>{"/tmp/x y", "/tmp/Я"}, 5};
    EXPECT_EQ(apply_clipboard_ready(view, ready),
              (session::Notice{tr("Скопировано в буфер: {n} — вставьте в Finder или Проводник", {{"n", "2"}}), false}));
    ASSERT_TRUE(std::holds_alternative<sftp::TransferDoneState>(copied.state));
    EXPECT_EQ(std::get<sftp::TransferDoneState>(copied.state).message, "2");
    EXPECT_TRUE(std::holds_alternative<sftp::TransferRunningState>(view.transfers.front().state));
    EXPECT_EQ(xclip_out("text/uri-list"), "file:///tmp/x%20y\r\nfile:///tmp/%D0%AF\r\n");

    // A failed or cancelled copy is always told and leaves the clipboard as it was.
    ev::ClipboardReady cancelled{std::unexpected(std::string("Отменено")), 4};
    EXPECT_EQ(apply_clipboard_ready(view, cancelled), (session::Notice{tr("Копирование: {e}", {{"e", "Отменено"}}), true}));
    EXPECT_EQ(std::get<sftp::TransferFailedState>(view.transfers.front().state).message, "Отменено");
    EXPECT_EQ(xclip_out("text/uri-list"), "file:///tmp/x%20y\r\nfile:///tmp/%D0%AF\r\n");

    // Nothing to put there: the clipboard's error inside the copy's; no row of that id.
    ev::ClipboardReady empty{std::vector<std::string>{}, 99};
    const std::string why = tr("буфер обмена: {e}", {{"e", tr("нет файлов для буфера обмена")}});
    EXPECT_EQ(apply_clipboard_ready(view, empty), (session::Notice{tr("Копирование: {e}", {{"e", why}}), true}));
    EXPECT_EQ(view.transfers.size(), 2u);
}

// The toolkit owns the clipboard for its text copies; a copy of files takes
// it over and a later text copy takes it back.
TEST_F(ClipboardRig, TheToolkitsTextAndOurFilesTakeTheClipboardInTurn) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_SetClipboardText("text of ours"), 0);
    EXPECT_EQ(xclip_out_pumping("UTF8_STRING"), "text of ours");
    EXPECT_TRUE(clipboard_file_list().empty());

    ASSERT_TRUE(platform::put_files_on_clipboard({"/tmp/f 1", "/tmp/f2"}));
    EXPECT_EQ(xclip_out("text/uri-list"), "file:///tmp/f%201\r\nfile:///tmp/f2\r\n");
    EXPECT_EQ(clipboard_file_list(), (std::vector<std::filesystem::path>{"/tmp/f 1", "/tmp/f2"}));
    // Text fields of the program paste the paths.
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "/tmp/f 1\n/tmp/f2");
    SDL_free(text);

    ASSERT_EQ(SDL_SetClipboardText("text again"), 0);
    EXPECT_EQ(xclip_out_pumping("UTF8_STRING"), "text again");
    EXPECT_EQ(xclip_out_pumping("TARGETS").find("uri-list"), std::string::npos);
    EXPECT_TRUE(clipboard_file_list().empty());
    SDL_Quit();
}

}  // namespace
}  // namespace skelvane::ui
