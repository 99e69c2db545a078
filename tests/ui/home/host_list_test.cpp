/*
 * Checks how saved hosts become the grouped card list of the home screen, how a search filters it,
 * and how cards are laid out and given avatars. build_host_list works from scratch, while
 * HostListCache keeps labels between calls and renews them when the revision or the host count
 * changes. The shape helper writes a view as one line of text, so that groups, order and cards are
 * compared in one go. Groups hold indices, so a view is read together with the host list it came
 * from.
 */
#include "ui/home/host_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/labels.hpp"
#include "ui/home/host_avatar.hpp"

namespace skelvane::ui::home {
namespace {

using config::HostProfile;

HostProfile host(std::string name, std::string group, std::string address = "h", std::uint16_t port = 22,
                 std::string user = "u") {
    HostProfile h;
    h.name = std::move(name);
    h.group = std::move(group);
    h.host = std::move(address);
    h.port = port;
    h.username = std::move(user);
    return h;
}

// "group: name name | group: name" with the names in card order.
std::string shape(const HostListView& view, std::span<const HostProfile> hosts) {
    std::string out;
    for (const HostGroup& group : view.groups) {
        if (!out.empty()) out += " | ";
        out += group.name + ":";
        for (std::size_t i : group.hosts) out += " " + config::host_label(hosts[i]);
    }
    return out;
}

TEST(HostList, CaseVariantsOfAGroupStaySeparateAndByteEqualOnesMerge) {
    // Every order of the three hosts gives the same sections.
    std::vector<HostProfile> hosts{host("a", "prod "), host("b", "Prod"), host("c", "prod")};
    // next_permutation has to start from the sorted order to pass through all six orders of three
    // names; the do loop also checks that first one.
    std::ranges::sort(hosts, {}, &HostProfile::name);
    do {
        const HostListView view = build_host_list(hosts, "");
        EXPECT_EQ(view.group_count, 2u);
        EXPECT_EQ(group_count(hosts), 2u);
        ASSERT_EQ(view.groups.size(), 2u);
        // Equal lower-case forms keep the order of first appearance.
        const bool prod_first = std::ranges::find_if(hosts, [](const HostProfile& h) { return h.group != "Prod"; }) <
                                std::ranges::find(hosts, "Prod", &HostProfile::group);
        // The two names are equal in lower case, so their order is that of the hosts; with "Prod"
        // stored first, index 0 is "Prod" and "prod" moves to 1.
        const HostGroup& prod = view.groups[prod_first ? 0 : 1];
        const HostGroup& capital = view.groups[prod_first ? 1 : 0];
        EXPECT_EQ(prod.name, "prod");
        EXPECT_EQ(prod.hosts.size(), 2u);
        EXPECT_EQ(capital.name, "Prod");
        EXPECT_EQ(capital.hosts.size(), 1u);
    } while (std::ranges::next_permutation(hosts, {}, &HostProfile::name).found);
}

TEST(HostList, GroupsAndCardsSortOnLowerCaseBytesWithUngroupedLast) {
    const std::vector<HostProfile> hosts{
        host("zeta", ""),     host("Beta", "web"), host("alpha", "Web-2"), host("x", "  "),
        host("beta", "web"),  host("Ä", "Ärger"),  host("b", "web"),       host("    ", "db", "db1"),
        host("Alpha", "web"), host("ω", "Z"),      host("alpha", "web"),
    };
    const HostListView view = build_host_list(hosts, "");
    // "ärger" sorts after "z" on its bytes; "web" before "web-2" as its prefix;
    // equal labels keep their stored order; a blank name sorts by its address.
    EXPECT_EQ(shape(view, hosts),
              "db: u@db1 | web: Alpha alpha b Beta beta | Web-2: alpha | Z: ω | Ärger: Ä | : x zeta");
    // Six sections are shown but five are counted, since the ungrouped one at the end is not a
    // group.
    EXPECT_EQ(view.group_count, 5u);
    EXPECT_TRUE(group_name_less("web", "web-2"));
    EXPECT_FALSE(group_name_less("", "a"));
    EXPECT_TRUE(group_name_less("a", ""));
    EXPECT_FALSE(group_name_less("Prod", "prod"));
    EXPECT_FALSE(group_name_less("prod", "Prod"));
    EXPECT_TRUE(host_label_less(host("a", ""), host("B", "")));
}

TEST(HostList, SearchMatchesLowerCasedLabelsAndAddressesNeverGroups) {
    const std::vector<HostProfile> hosts{
        host("Prod Web", "Alpha", "web.example", 22, "root"),
        host("", "alpha", "db.example", 2222, "admin"),
        host("cache", "", "10.0.0.7", 22, "ops"),
    };
    struct Case {
        std::string_view query;
        std::string_view shown;
    };
    // A blank is searched for as typed, not trimmed: " " finds just "Prod Web" and "cache " finds
    // nothing. ":22" finds port 2222 by its start but not the hosts on 22, whose searched texts
    // leave the default port out.
    const Case cases[] = {
        {"", "Alpha: Prod Web | alpha: admin@db.example:2222 | : cache"},
        {"PROD", "Alpha: Prod Web"},
        {"prod web", "Alpha: Prod Web"},
        {" ", "Alpha: Prod Web"},
        {"alpha", ""},
        {"2222", "alpha: admin@db.example:2222"},
        {":22", "alpha: admin@db.example:2222"},
        {"root@", "Alpha: Prod Web"},
        {"10.0", ": cache"},
        {"cache ", ""},
    };
    HostListCache cache;
    for (const Case& c : cases) {
        EXPECT_EQ(shape(cache.view(hosts, 1, c.query), hosts), c.shown) << c.query;
        EXPECT_EQ(shape(build_host_list(hosts, c.query), hosts), c.shown) << c.query;
    }
    EXPECT_TRUE(host_matches("", hosts[0]));
    EXPECT_TRUE(host_matches("web", hosts[0]));
    EXPECT_FALSE(host_matches("alpha", hosts[0]));
    EXPECT_FALSE(host_matches(":22", hosts[0]));
}

TEST(HostList, CacheFollowsRevisionAndCount) {
    std::vector<HostProfile> hosts{host("one", "g")};
    HostListCache cache;
    EXPECT_EQ(shape(cache.view(hosts, 1, ""), hosts), "g: one");
    hosts[0].name = "renamed";
    EXPECT_EQ(shape(cache.view(hosts, 1, "ren"), hosts), "");  // same revision: the old labels
    EXPECT_EQ(shape(cache.view(hosts, 2, "ren"), hosts), "g: renamed");
    hosts.push_back(host("two", "g"));
    EXPECT_EQ(shape(cache.view(hosts, 2, ""), hosts), "g: renamed two");
}

TEST(HostList, BrokenTextsGroupAndSearchWithoutFailing) {
    std::vector<HostProfile> hosts{host(std::string(4096, 'n'), "\xff\xfe"), host("\x01\x1b[31m", "\xff\xfe"),
                                   host("ok", "\xc3")};
    EXPECT_EQ(build_host_list(hosts, "\xff").group_count, 2u);
    EXPECT_EQ(build_host_list(hosts, "nnn").groups.size(), 1u);
    EXPECT_EQ(build_host_list(hosts, "[31").groups.size(), 1u);
}

TEST(CardColumns, FitCardsOfAtLeast320WithGapsOf14) {
    // The widths fit taking 4 off the space first. 700 leaves 696, and (696 - 14) / 2 = 341 for
    // two cards. 658 gives exactly 320; 657 would give 319.5, under the minimum, so one card takes
    // the row. A single card may be narrower than 320, as 300 shows.
    EXPECT_EQ(card_columns(700.0f), (CardColumns{2, 341.0f}));
    EXPECT_EQ(card_columns(300.0f), (CardColumns{1, 296.0f}));
    EXPECT_EQ(card_columns(338.0f), (CardColumns{1, 334.0f}));
    EXPECT_EQ(card_columns(658.0f), (CardColumns{2, 320.0f}));
    EXPECT_EQ(card_columns(657.0f).columns, 1u);
    EXPECT_EQ(card_columns(0.0f), (CardColumns{1, 0.0f}));
}

TEST(HostAvatar, ColourIndexAndInitials) {
    EXPECT_EQ(avatar_colour_index("prod-web"), 3u);
    // The hash starts at 5381, and 5381 % 6 = 5 is the empty label's colour. For "a", 5381 * 33 =
    // 177573, xor 97 gives 177604, and the remainder is 4.
    EXPECT_EQ(avatar_colour_index(""), 5u);
    EXPECT_EQ(avatar_colour_index("a"), ((5381u * 33u) ^ 'a') % 6u);
    struct Case {
        std::string_view label;
        std::string_view initials;
    };
    const Case cases[] = {
        {"prod-web", "PW"}, {"db 01", "D0"}, {"ßeta x", "SSX"}, {"root@db.local", "RL"},  {"--__..", "?"},
        {"", "?"},          {"один", "О"},   {"a_b.c-d", "AB"}, {"\u3000x\u00A0y", "XY"}, {"\xff-z", "\xEF\xBF\xBDZ"},
    };
    for (const Case& c : cases) EXPECT_EQ(host_initials(c.label), c.initials) << c.label;
}

}  // namespace
}  // namespace skelvane::ui::home
