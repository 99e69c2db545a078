// Where the list and the tiles place entries they do not draw: the grid's
// rectangles and band hits, and that they agree with what was drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/sftp_view/file_table.hpp"
#include "ui/sftp_view/main_view.hpp"
#include "ui/sftp_view/tiles.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

TEST(EntryGrid, BandHitsEdgesIncluded) {
    // Three columns of 10 × 10 cells, 5 apart; 7 entries (the last row holds one).
    const EntryGrid grid{.origin = {100, 200}, .cell = {10, 10}, .pitch = {15, 15}, .columns = 3, .count = 7};
    using V = std::vector<std::size_t>;
    struct Case {
        ImRect band;
        V hits;
    };
    for (const auto& c : std::vector<Case>{
             {{100, 200, 100, 200}, V{0}},          // a point on the first cell's corner
             {{111, 200, 114, 260}, V{}},           // in the gap between columns
             {{110, 210, 115, 215}, V{0, 1, 3, 4}},  // edges of 0, 1, 3 and 4 touched
             {{0, 0, 1000, 1000}, V{0, 1, 2, 3, 4, 5, 6}},
             {{120, 230, 200, 300}, V{}},           // beside the last row's only entry
             {{100, 235, 100, 235}, V{6}},
             {{0, 0, 99, 1000}, V{}},               // left of everything
             {{131, 199, 131, 230}, V{2, 5}},
         }) {
        EXPECT_EQ(grid.hits(c.band), c.hits) << c.band.Min.x << "," << c.band.Min.y;
    }
    EXPECT_EQ(grid.rect(5).Min.x, 130.0f);
    EXPECT_EQ(grid.rect(5).Min.y, 215.0f);
    EXPECT_TRUE(EntryGrid{}.hits({0, 0, 1000, 1000}).empty());
}

std::vector<sftp::FileEntry> many(std::size_t n) {
    std::vector<sftp::FileEntry> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].name = "entry " + std::to_string(i);
        out[i].path = "/d/" + out[i].name;
    }
    return out;
}

// Draws the list or the tiles of 400 entries scrolled part of the way down:
// only what is in sight is drawn, and the grid puts each drawn entry where it
// was drawn.
TEST(EntryGrid, AgreesWithWhatTheListAndTheTilesDraw) {
    const config::HostProfile profile;
    const auto entries = many(400);
    for (const auto layout : {config::FilesLayout::List, config::FilesLayout::Tiles}) {
        SCOPED_TRACE(static_cast<int>(layout));
        FilesViewState view{profile};
        config::Settings settings;
        settings.sftp_layout = layout;
        testing::HeadlessUi ui;
        FrameActions actions;
        const auto draw = [&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({700, 500});
            ImGui::Begin("grid", nullptr, ImGuiWindowFlags_NoDecoration);
            actions = FrameActions{};
            if (layout == config::FilesLayout::List)
                file_table(view, entries, settings, {}, actions);
            else
                tile_grid(view, entries, settings, {}, actions, {});
            ImGui::End();
        };
        ui.mouse_move({300, 300});
        ui.frames(2, draw);
        ui.wheel(-12.0f);
        ui.frames(3, draw);
        ASSERT_TRUE(actions.grid);
        EXPECT_EQ(actions.grid->count, entries.size());
        ASSERT_FALSE(actions.item_rects.empty());
        EXPECT_GT(actions.item_rects.front().first, 0u);  // scrolled past the first
        EXPECT_LT(actions.item_rects.size(), 100u);
        for (const auto& [index, drawn] : actions.item_rects) {
            const ImRect placed = actions.grid->rect(index);
            EXPECT_NEAR(placed.Min.y, drawn.Min.y, 1.0f) << index;
            EXPECT_NEAR(placed.Max.y, drawn.Max.y, 1.0f) << index;
            EXPECT_NEAR(placed.Min.x, drawn.Min.x, 1.0f) << index;
        }
        // Every entry in sight was drawn.
        const auto in_sight = actions.grid->hits(ImRect(0, 100, 700, 400));
        for (const auto index : in_sight)
            EXPECT_TRUE(std::ranges::any_of(actions.item_rects, [&](const auto& r) { return r.first == index; }))
                << index;
    }
}

}  // namespace
}  // namespace skelvane::ui

namespace skelvane::ui {
namespace {

// A hostile listing: control bytes, ill-formed UTF-8, a 4 KiB name, '/' and
// ".." in names, no attributes, extreme values, duplicates. Every key in
// both directions, list and tiles, with the pointer over each entry drawn
// (tooltips): drawn without a crash, every entry placed.
TEST(EntryGrid, AHostileListingDraws) {
    const config::HostProfile profile;
    FilesViewState view{profile};
    std::vector<sftp::FileEntry> listing;
    const auto add = [&](std::string name, bool dir = false) {
        sftp::FileEntry e;
        e.path = "/d/" + name;
        e.name = std::move(name);
        e.is_dir = dir;
        listing.push_back(std::move(e));
    };
    add("ctl\x01\r\n\x7f");
    add("\xff\xfe\xc3 broken");
    add(std::string(4096, 'W'));
    add(std::string(2048, 'x') + "\xe2\x82");  // cut inside a character
    add("../..", true);
    add("a/b");
    add("");
    add("dup");
    add("dup");
    add("İİİ.PNG");
    listing[1].permissions = 0xFFFFFFFFu;
    listing[1].mtime = 0xFFFFFFFFu;
    listing[1].size = ~std::uint64_t{0};
    listing[2].mtime = 0;
    listing[2].permissions = 0;
    view.entries = listing;
    view.listed_once = true;
    const FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};
    config::Settings settings;
    settings.show_hidden_files = true;
    testing::HeadlessUi ui;
    for (const auto layout : {config::FilesLayout::List, config::FilesLayout::Tiles})
        for (const auto key : {config::SortKey::Name, config::SortKey::Size, config::SortKey::Modified,
                               config::SortKey::Kind, config::SortKey::Permissions})
            for (const bool descending : {false, true}) {
                settings.sftp_layout = layout;
                settings.sftp_sort = key;
                settings.sftp_sort_descending = descending;
                const auto draw = [&] {
                    ImGui::SetNextWindowPos({0, 0});
                    ImGui::SetNextWindowSize({500, 700});
                    ImGui::Begin("hostile", nullptr, ImGuiWindowFlags_NoDecoration);
                    config::Settings copy = settings;
                    files_main_view(view, tasks, copy, 1, {});
                    ImGui::End();
                };
                for (float y = 20; y < 700; y += 25) {
                    ui.mouse_move({60, y});
                    ui.frames(1, draw);
                }
                EXPECT_EQ(visible_entries(view, settings).size(), listing.size());
            }
}

}  // namespace
}  // namespace skelvane::ui
