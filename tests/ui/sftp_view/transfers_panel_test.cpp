// The transfers strip and the "All transfers" popup, drawn in headless frames
// at several widths: how many chips fit, the button, cancel and clear.
#include "ui/sftp_view/transfers_panel.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "i18n/i18n.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;

sftp::Transfer row(std::uint64_t id, sftp::TransferState state, bool cancelled = false) {
    sftp::Transfer t;
    t.id = id;
    t.label = "⬆ file-" + std::to_string(id);
    t.state = std::move(state);
    t.started = std::chrono::steady_clock::now();
    t.progress = std::make_shared<sftp::TransferProgress>();
    t.progress->cancelled = cancelled;
    return t;
}
const sftp::TransferState RUNNING = sftp::TransferRunningState{};
sftp::TransferState done(std::string m = "ok") { return sftp::TransferDoneState{std::move(m)}; }
sftp::TransferState failed(std::string m = "нет места") { return sftp::TransferFailedState{std::move(m)}; }

TEST(TransfersStrip, LayoutSharesTheWidth) {
    struct Case {
        float avail;
        std::size_t rows;
        float status;
        StripLayout expected;
    };
    // spacing 8, button texts 100 (partial list) and 20 (whole list), a status text 150 wide.
    const Case cases[] = {
        {1000.0f, 0, 150.0f, {0, 44.0f, 150.0f}},   // nothing to show but the status
        {1000.0f, 3, 150.0f, {3, 44.0f, 150.0f}},   // all fit: the short button
        {1000.0f, 40, 150.0f, {4, 124.0f, 150.0f}}, // the status whole, then floor((1000-150-124-8)/168) = 4 chips
        {800.0f, 40, 150.0f, {3, 124.0f, 150.0f}},  // floor(518/168) = 3
        {300.0f, 40, 400.0f, {0, 124.0f, 168.0f}},  // a status longer than the room is elided: 300-124-8
        {150.0f, 40, 150.0f, {0, 124.0f, 0.0f}},    // less than 40 left for it: no status
        {100.0f, 40, 150.0f, {0, 124.0f, 0.0f}},    // not even the button fits: no chips, no status
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip_layout(c.avail, 8.0f, 100.0f, 20.0f, c.rows, c.status), c.expected) << c.avail;
}

TEST(TransfersStrip, OrderAndFailedCount) {
    std::vector<sftp::Transfer> rows;
    rows.push_back(row(3, RUNNING));
    rows.push_back(row(7, failed()));
    rows.push_back(row(5, done()));
    rows.push_back(row(9, done()));
    rows.push_back(row(4, failed("Отменено"), true));
    rows.push_back(row(6, failed()));
    rows.push_back(row(10, RUNNING, true));  // cancelled, still running
    EXPECT_EQ(transfer_display_order(rows), (std::vector<std::size_t>{6, 0, 1, 5, 3, 2, 4}));
    EXPECT_EQ(failed_transfers(rows), 2u);
}

class StripRig {
public:
    explicit StripRig(float width) : ui(testing::HeadlessOptions{.display_size = {width, 600}}) {}

    std::function<void()> draw() {
        return [this] {
            const ImVec2 size = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorPosY(size.y - 40.0f);
            transfers_strip(view, status, ImGui::GetContentRegionAvail().x, 7);
            palette = ui_palette();
            ImGui::End();
        };
    }
    // New cards are measured as they are drawn; the cards' area and then the
    // popup take the new height in the frames after (five in all).
    void frames(int n = 6) { ui.frames(n, draw()); }
    void click(std::string_view text) {
        auto found = ui.find_text(text);
        ASSERT_TRUE(found) << text;
        ui.click(found->centre(), draw());
        frames();
    }
    std::size_t chips() const {
        std::size_t n = 0;
        for (const auto& t : ui.texts())
            if (t.text.starts_with("⬆ file-") && t.min.y > 500.0f) ++n;
        return n;
    }
    bool popup_open() const { return ui.find_text(tr("Передачи")).has_value(); }

    testing::HeadlessUi ui;
    config::HostProfile profile;
    FilesViewState view{profile};
    std::string status = "Objects: 12";
    UiPalette palette;
};

TEST(TransfersStrip, ChipsAsFarAsTheWidthAllows) {
    StripRig empty(600);
    empty.frames();
    EXPECT_TRUE(empty.ui.find_exact("Objects: 12"));  // no transfers: the status alone

    StripRig narrow(680);
    for (std::uint64_t id = 2; id < 42; ++id) narrow.view.transfers.push_back(row(id, RUNNING));
    narrow.frames();
    EXPECT_TRUE(narrow.ui.find_exact(tr("Показать все ({n})", {{"n", "40"}})));
    EXPECT_GE(narrow.chips(), 2u);
    EXPECT_LT(narrow.chips(), 40u);
    // Newest first.
    EXPECT_TRUE(narrow.ui.find_text("⬆ file-41"));
    EXPECT_FALSE(narrow.ui.find_text("⬆ file-2"));

    StripRig wide(8000);
    wide.view.transfers = narrow.view.transfers;
    wide.frames();
    EXPECT_EQ(wide.chips(), 40u);
    EXPECT_TRUE(wide.ui.find_exact("☰"));
    EXPECT_TRUE(wide.ui.find_exact("Objects: 12"));
    // The status keeps its room whole; the chips take what is left.
    const auto status = narrow.ui.find_exact("Objects: 12");
    ASSERT_TRUE(status);
    EXPECT_LT(status->max.x, narrow.ui.find_text("⬆ file-41")->min.x);
}

TEST(TransfersStrip, FailuresShowInTheButtonAndCancelsAreMuted) {
    StripRig rig(1200);
    rig.view.transfers.push_back(row(2, failed()));
    rig.view.transfers.push_back(row(3, failed()));
    rig.view.transfers.push_back(row(4, failed("Отменено"), true));
    rig.frames();
    auto tail = rig.ui.find_exact("· ✖2");  // runs start at their first glyph
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->colour, straight_color(rig.palette.danger));
    std::size_t muted = 0;
    for (const auto& t : rig.ui.texts())
        if (t.text == "✖" && t.colour == straight_color(rig.palette.text_muted)) ++muted;
    EXPECT_EQ(muted, 1u);
}

TEST(TransfersPopup, OpensCancelsClearsAndCloses) {
    StripRig rig(900);
    rig.view.transfers.push_back(row(2, RUNNING));
    rig.view.transfers.push_back(row(3, RUNNING));
    rig.view.transfers[1].progress->total = 4;
    rig.view.transfers[1].progress->done = 9;  // never past the end of the bar
    rig.frames();
    rig.click("☰");
    ASSERT_TRUE(rig.popup_open());
    EXPECT_TRUE(rig.ui.find_text(tr("{v} Б", {{"v", "9"}}) + " / " + tr("{v} Б", {{"v", "4"}})));
    // Every row runs: nothing to clear.
    EXPECT_FALSE(rig.ui.find_text(tr("Очистить завершённые")));

    // ✖ asks the task to stop; the card stays until the task reports.
    auto cancel = rig.ui.find_exact("✖");
    ASSERT_TRUE(cancel);
    rig.ui.click(cancel->centre(), rig.draw());
    rig.frames();
    EXPECT_TRUE(rig.view.transfers[1].progress->cancelled);  // the newest card is first
    EXPECT_FALSE(rig.view.transfers[0].progress->cancelled);
    EXPECT_TRUE(rig.popup_open());

    rig.view.transfers[1].state = failed("Отменено");
    rig.view.transfers.push_back(row(4, done("a загружен в /")));
    rig.view.transfers.push_back(row(5, failed("нет места")));
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("✔ a загружен в /"));
    EXPECT_TRUE(rig.ui.find_text("✖ нет места"));
    rig.click(tr("Очистить завершённые"));
    ASSERT_EQ(rig.view.transfers.size(), 1u);
    EXPECT_EQ(rig.view.transfers[0].id, 2u);
    EXPECT_TRUE(rig.popup_open());

    // The button again closes it; Escape and a click elsewhere too.
    rig.click("☰");
    EXPECT_FALSE(rig.popup_open());
    rig.click("☰");
    ASSERT_TRUE(rig.popup_open());
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.draw());
    rig.frames();
    EXPECT_FALSE(rig.popup_open());
    rig.click("☰");
    ASSERT_TRUE(rig.popup_open());
    rig.ui.click({20, 20}, rig.draw());
    rig.frames();
    EXPECT_FALSE(rig.popup_open());
}

}  // namespace
}  // namespace skelvane::ui
