#include "ui/home/home_screen.hpp"

#include <gtest/gtest.h>

#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::home {
namespace {

using config::HostProfile;

HostProfile host(std::string name, std::string group, std::string address, std::uint16_t port = 22) {
    HostProfile h;
    h.name = std::move(name);
    h.group = std::move(group);
    h.host = std::move(address);
    h.port = port;
    h.username = "root";
    return h;
}

// The home screen of one window over a host list, drawn as the central area.
struct Home {
    explicit Home(std::vector<HostProfile> list, ImVec2 size = {1200, 760})
        : hosts(std::move(list)), ui(testing::HeadlessOptions{.display_size = size}), size(size) {}

    void draw() {
        testing::in_window(
            [&] {
                actions = show_hosts_screen({hosts, revision, &search, &quick_connect, &cache});
                if (actions.card) cards.push_back(*actions.card);
                if (actions.quick_connect) quick.push_back(*actions.quick_connect);
                invalid += actions.quick_connect_invalid;
                new_hosts += actions.new_host;
                imports += actions.import_ssh_config;
            },
            size);
    }
    std::function<void()> drawer() {
        return [this] { draw(); };
    }
    void frames(int n = 2) { ui.frames(n, drawer()); }
    // Section captions are drawn with space between their letters.
    std::optional<testing::DrawnText> find_caption(std::string_view caption) {
        for (const testing::DrawnText& text : ui.texts()) {
            std::string packed = text.text;
            std::erase(packed, ' ');
            std::string wanted(caption);
            std::erase(wanted, ' ');
            if (packed == wanted) return text;
        }
        return std::nullopt;
    }
    void click(ImVec2 at) { ui.click(at, drawer()); }
    ImVec2 centre_of(std::string_view text) {
        auto found = ui.find_text(text);
        EXPECT_TRUE(found) << text;
        return found ? ImVec2((found->min.x + found->max.x) / 2, (found->min.y + found->max.y) / 2) : ImVec2();
    }

    std::vector<HostProfile> hosts;
    std::uint64_t revision = 1;
    std::string search;
    std::string quick_connect;
    HostListCache cache;
    testing::HeadlessUi ui;
    ImVec2 size;
    HomeActions actions;
    std::vector<CardRequest> cards;
    std::vector<HostProfile> quick;
    int invalid = 0;
    int new_hosts = 0;
    int imports = 0;
};

TEST(HomeScreen, EmptyListShowsTheWelcomeAndOnlyTheImportInTheHeader) {
    Home home({});
    home.frames();
    EXPECT_TRUE(home.ui.find_text("Серверы"));
    EXPECT_TRUE(home.ui.find_text("0 серверов · групп: 0"));
    EXPECT_TRUE(home.ui.find_text("Добавьте первый сервер"));
    EXPECT_TRUE(home.ui.find_text("Быстрое подключение"));  // the search row stays
    int new_buttons = 0;
    for (const auto& text : home.ui.texts()) new_buttons += text.text == "+ Новый сервер";
    EXPECT_EQ(new_buttons, 1);

    home.click(home.centre_of("+ Новый сервер"));
    EXPECT_EQ(home.new_hosts, 1);
    home.click(home.centre_of("Импорт из ~/.ssh/config"));
    EXPECT_EQ(home.imports, 1);
}

TEST(HomeScreen, GroupsShowTheirShownCountsAndUngroupedHostsComeLast) {
    Home home({host("web1", "prod ", "10.0.0.1"), host("solo", "", "10.0.0.9"), host("web2", "Prod", "10.0.0.2"),
               host("db", "prod", "10.0.0.3", 2222)});
    home.frames();
    EXPECT_TRUE(home.ui.find_text("4 сервера · групп: 2"));
    const auto two = home.find_caption("PROD · 2");
    const auto one = home.find_caption("PROD · 1");
    const auto none = home.find_caption("БЕЗ ГРУППЫ · 1");
    ASSERT_TRUE(two && one && none);
    EXPECT_LT(two->min.y, one->min.y);
    EXPECT_LT(one->min.y, none->min.y);

    home.search = "2222";
    home.frames();
    EXPECT_TRUE(home.find_caption("PROD · 1"));
    EXPECT_FALSE(home.find_caption("PROD · 2"));
    EXPECT_FALSE(home.find_caption("БЕЗ ГРУППЫ · 1"));
    home.search = "zzz";
    home.frames();
    EXPECT_TRUE(home.ui.find_text("Ничего не найдено"));
    EXPECT_FALSE(home.find_caption("PROD · 1"));
}

TEST(HomeScreen, CardButtonsAndADoubleClickOnTheNameReportTheirHost) {
    Home home({host("alpha", "", "a.example"), host("beta", "", "b.example")}, {900, 500});
    home.frames();
    const Uuid beta = home.hosts[1].id;
    const auto beta_name = home.ui.find_text("beta");
    ASSERT_TRUE(beta_name);

    home.click(home.centre_of("beta"));
    EXPECT_TRUE(home.cards.empty());  // a single click on the name does nothing
    const ImVec2 name = home.centre_of("beta");
    home.ui.mouse_move(name);
    home.ui.mouse_button(ImGuiMouseButton_Left, true);
    home.ui.frame(home.drawer());
    home.ui.mouse_button(ImGuiMouseButton_Left, false);
    home.ui.frame(home.drawer());
    home.ui.mouse_button(ImGuiMouseButton_Left, true);
    home.ui.frame(home.drawer());
    home.ui.mouse_button(ImGuiMouseButton_Left, false);
    home.ui.frame(home.drawer());
    ASSERT_EQ(home.cards.size(), 1u);
    EXPECT_EQ(home.cards[0], (CardRequest{HostCardAction::Connect, beta}));

    // The cards are side by side: beta's buttons are the second "Connect".
    std::vector<testing::DrawnText> connects;
    for (const auto& text : home.ui.texts())
        if (text.text == "▶ Подключиться") connects.push_back(text);
    ASSERT_EQ(connects.size(), 2u);
    const auto& second = connects[0].min.x > connects[1].min.x ? connects[0] : connects[1];
    home.click(ImVec2(second.min.x + 2, second.min.y + 2));
    EXPECT_EQ(home.cards.back(), (CardRequest{HostCardAction::Connect, beta}));
    std::optional<testing::DrawnText> sftp;
    for (const auto& text : home.ui.texts())
        if (text.text == "📁 SFTP" && text.min.x > second.max.x) sftp = text;
    ASSERT_TRUE(sftp);
    home.click(ImVec2(sftp->min.x + 4, sftp->min.y + 4));
    EXPECT_EQ(home.cards.back(), (CardRequest{HostCardAction::OpenFiles, beta}));
}

TEST(HomeScreen, NarrowCardsShowTheFilesIconWithItsTooltip) {
    Home wide({host("alpha", "", "a")}, {900, 500});
    wide.frames();
    EXPECT_TRUE(wide.ui.find_text("📁 SFTP"));
    Home narrow({host("alpha", "", "a")}, {400, 500});
    narrow.frames();
    EXPECT_FALSE(narrow.ui.find_text("📁 SFTP"));
    const auto icon = narrow.ui.find_text("📁");
    ASSERT_TRUE(icon);
    narrow.ui.mouse_move(narrow.centre_of("📁"));
    narrow.frames(3);
    EXPECT_TRUE(narrow.ui.find_text("Файлы (SFTP)"));
}

TEST(HomeScreen, QuickConnectStartsOnEnterOrTheButtonAndReportsBadText) {
    Home home({});
    home.frames();
    home.quick_connect = "  admin@[::1]:2200 ";
    home.click(home.centre_of("Подключиться"));
    ASSERT_EQ(home.quick.size(), 1u);
    EXPECT_EQ(home.quick[0].username, "admin");
    EXPECT_EQ(home.quick[0].host, "::1");
    EXPECT_EQ(home.quick[0].port, 2200);
    EXPECT_TRUE(home.quick_connect.empty());

    home.click(home.centre_of("Подключиться"));  // empty field
    EXPECT_EQ(home.invalid, 1);
    EXPECT_EQ(home.quick.size(), 1u);

    home.click(home.centre_of("Быстрое подключение"));
    home.ui.text("u@[::1]x");
    home.frames(1);
    home.ui.press(SDL_SCANCODE_RETURN, home.drawer());
    EXPECT_EQ(home.invalid, 2);
    EXPECT_EQ(home.quick_connect, "u@[::1]x");

    home.quick_connect = "u@h";
    home.frames();
    home.click(home.centre_of("u@h"));
    home.ui.press(SDL_SCANCODE_RETURN, home.drawer());
    home.frames();
    ASSERT_EQ(home.quick.size(), 2u);
    EXPECT_EQ(home.quick[1].host, "h");
    EXPECT_TRUE(home.quick_connect.empty());
}

TEST(HomeScreen, LongAndBrokenNamesDrawCutOnOneLine) {
    Home home({host(std::string(4096, 'W'), "\xff\x01grp", "h\n1"), host("a\nb\x1b", "", "\xc3(")});
    home.frames();
    for (const auto& text : home.ui.texts()) EXPECT_LT(text.max.x, 1200.0f) << text.text;
    EXPECT_TRUE(home.ui.find_text("WWW…"));
    // Control characters become marks (drawn "?" without their glyphs).
    EXPECT_TRUE(home.ui.find_text("a?b?"));
    EXPECT_TRUE(home.ui.find_text("root@h?1"));
}

TEST(HomeScreen, OnlyRowsInSightAreDrawn) {
    std::vector<HostProfile> hosts;
    for (int i = 0; i < 300; ++i) hosts.push_back(host("host-" + std::to_string(1000 + i), "g", "h"));
    Home home(std::move(hosts));
    home.frames(3);
    int cards = 0;
    for (const auto& text : home.ui.texts()) cards += text.text.starts_with("host-");
    EXPECT_GT(cards, 0);
    EXPECT_LT(cards, 40);
}

}  // namespace
}  // namespace skelvane::ui::home
