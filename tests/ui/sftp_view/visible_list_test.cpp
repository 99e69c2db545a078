// The visible entries kept between frames: always what filtering and sorting
// the listing afresh gives, and built again when anything they depend on
// changes.
#include "ui/sftp_view/visible_list.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "sftp/listing.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {
namespace {

namespace ev = session::events;

// Feeds listings to a view without a server: the sink and the executor are empty, and events are
// applied directly. The profile is declared before the view because the view is built from it.
struct Rig {
    config::HostProfile profile;
    FilesViewState view{profile};
    FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};

    // Goes through apply_sftp_event instead of setting the entries by hand, so the kept list is
    // tested against the way a listing reaches the view.
    void list(std::string dir, std::vector<sftp::FileEntry> entries) {
        session::SessionEvent event =
            ev::DirListed{std::move(dir), std::make_shared<std::vector<sftp::FileEntry>>(std::move(entries))};
        apply_sftp_event(view, event, tasks);
    }
};

sftp::FileEntry entry(std::string name, std::uint64_t size, bool is_dir = false,
                      std::optional<std::uint32_t> mtime = std::nullopt,
                      std::optional<std::uint32_t> permissions = std::nullopt) {
    sftp::FileEntry e;
    // The path is built before the name is moved from. It starts with "/d/" whatever folder the
    // listing names.
    e.path = "/d/" + name;
    e.name = std::move(name);
    e.size = size;
    e.is_dir = is_dir;
    e.mtime = mtime;
    e.permissions = permissions;
    return e;
}

// Each entry by path and size (two entries may share a path).
std::vector<std::pair<std::string, std::uint64_t>> shown(const std::vector<sftp::FileEntry>& entries) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& e : entries) out.emplace_back(e.path, e.size);
    return out;
}

// All 5 keys x 2 directions x 2 hidden settings x 7 filters = 140 combinations run on one view.
// Each step therefore starts with the list kept from the step before, and a change that went
// unnoticed would show up as a mismatch.
TEST(VisibleList, EqualsFilteringAndSortingAfreshForEveryKeyDirectionFilterAndRule) {
    Rig rig;
    // The entries are chosen for their awkward cases: numbers inside names, equal sizes, absent
    // times and permissions, letters whose case folding is not plain ASCII, a byte that is not
    // valid UTF-8, an empty name, and two entries with one path. Those two differ in size, so
    // their order can be told apart.
    rig.list("/d", {entry("img12.png", 5, false, 30, 0100644), entry("img2.png", 5, false, std::nullopt, 0100600),
                    entry("Img3.PNG", 9, false, 10), entry("img02.png", 1), entry(".hidden", 3, false, 20, 0100755),
                    entry("Src", 0, true, 5, 040755), entry("src2", 0, true), entry("İstanbul.txt", 7),
                    entry("istanbul.TXT", 7, false, 10), entry("bad\xFFname", 2), entry("", 4),
                    entry("README", 8, false, 10), entry("a.tar.gz", 8), entry("b.C", 2), entry("a.c", 2),
                    entry("dup", 1), entry("dup", 2), entry("ΣΟΦΙΑ.txt", 6), entry("σοφια.md", 6)});
    const config::SortKey keys[] = {config::SortKey::Name, config::SortKey::Size, config::SortKey::Modified,
                                    config::SortKey::Kind, config::SortKey::Permissions};
    config::Settings settings;
    for (const auto key : keys)
        for (const bool descending : {false, true})
            for (const bool hidden : {false, true})
                for (const char* filter : {"", "IMG", "i", "σοφ", "İ", ".c", " dup"}) {
                    settings.sftp_sort = key;
                    settings.sftp_sort_descending = descending;
                    settings.show_hidden_files = hidden;
                    rig.view.filter = filter;
                    std::vector<sftp::FileEntry> expected;
                    // filter_entries gives pointers, so the entries are copied before sorting and
                    // the view's listing keeps its own order.
                    for (const auto* e : filter_entries(rig.view, hidden)) expected.push_back(*e);
                    sftp::sort_file_entries(expected, key, descending);
                    // Compares order as well as content, so ties must also come out as
                    // sort_file_entries leaves them.
                    EXPECT_EQ(shown(visible_entries(rig.view, settings)), shown(expected))
                        << static_cast<int>(key) << " " << descending << " " << hidden << " '" << filter << "'";
                }
}

// One view goes through each change in turn. The second listing has the same folder and the same
// count of two as the first, so neither of those is enough to tell that the kept list is stale.
TEST(VisibleList, ANewListingOrFilterIsShownAtOnce) {
    Rig rig;
    config::Settings settings;
    rig.list("/d", {entry("a", 1), entry("b", 1)});
    EXPECT_EQ(visible_entries(rig.view, settings).size(), 2u);
    // The same folder again, as long: its own entries.
    rig.list("/d", {entry("c", 1), entry("a", 1)});
    EXPECT_EQ(shown(visible_entries(rig.view, settings)),
              (std::vector<std::pair<std::string, std::uint64_t>>{{"/d/a", 1}, {"/d/c", 1}}));
    // The upper-case filter must still match "c", leaving one entry of two.
    rig.view.filter = "C";
    EXPECT_EQ(visible_entries(rig.view, settings).size(), 1u);
    rig.view.filter.clear();
    // The filter and the direction both change before the next call, which must take in both: "c"
    // is back in the list and now comes first.
    settings.sftp_sort_descending = true;
    EXPECT_EQ(visible_entries(rig.view, settings).front().name, "c");
}

}  // namespace
}  // namespace skelvane::ui
