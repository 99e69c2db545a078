#include "config/host_address.hpp"

#include <gtest/gtest.h>

namespace skelvane::config {
namespace {

struct QuickCase {
    std::string_view text;
    std::optional<QuickConnectTarget> expected;
};

TEST(QuickConnect, ParsesUserHostAndPort) {
    const QuickCase cases[] = {
        {"u@h", QuickConnectTarget{"u", "h", 22}},
        {"u@h:2222", QuickConnectTarget{"u", "h", 2222}},
        {"u@h:+22", QuickConnectTarget{"u", "h", 22}},
        {"u@h:0022", QuickConnectTarget{"u", "h", 22}},
        {"u@h:0", std::nullopt},
        {"u@h:65536", std::nullopt},
        {"u@h:", std::nullopt},
        {"u@h:-", std::nullopt},
        {"u@h:+", std::nullopt},
        {"u@h:-1", std::nullopt},
        {"u@:22", std::nullopt},
        {"@h", std::nullopt},
        {"u@", std::nullopt},
        {"h", std::nullopt},
        {"", std::nullopt},
        {"u@[fe80::1]", QuickConnectTarget{"u", "fe80::1", 22}},
        {"u@[fe80::1]:2200", QuickConnectTarget{"u", "fe80::1", 2200}},
        {"u@[::1]:0", std::nullopt},
        {"u@[fe80::1]x", std::nullopt},
        {"u@[::1]:", std::nullopt},
        {"u@[::1", std::nullopt},
        {"u@[]", std::nullopt},
        {"u@fe80::1", QuickConnectTarget{"u", "fe80::1", 22}},
        {"u@a b", std::nullopt},
        {"u@a\u00A0b", std::nullopt},
        {"u@[a b]", std::nullopt},
        {"u@h@x", QuickConnectTarget{"u", "h@x", 22}},
        {" \t u@h \u3000", QuickConnectTarget{"u", "h", 22}},
        {"my user@Host.Example", QuickConnectTarget{"my user", "Host.Example", 22}},
    };
    for (const QuickCase& c : cases) EXPECT_EQ(parse_quick_connect(c.text), c.expected) << c.text;
}

TEST(QuickConnect, ProfileIsNewAndUnsaved) {
    const HostProfile a = quick_connect_profile({"root", "::1", 2200});
    const HostProfile b = quick_connect_profile({"root", "::1", 2200});
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.username, "root");
    EXPECT_EQ(a.host, "::1");
    EXPECT_EQ(a.port, 2200);
    EXPECT_EQ(a.auth, AuthMethod::Password);
    EXPECT_FALSE(a.remember_secret);
    EXPECT_TRUE(a.name.empty() && a.group.empty() && a.forwards.empty());
}

struct SplitCase {
    std::string_view typed;
    std::string_view host;
    std::uint16_t port;
};

TEST(SplitHostPort, MovesATypedPortIntoThePortField) {
    // The port starts at 22 in every case.
    const SplitCase cases[] = {
        {"srv1:2222", "srv1", 2222},
        {" srv1:2222 ", "srv1", 2222},
        {"srv1:0", "srv1:0", 22},
        {"a:b:c", "a:b:c", 22},
        {"srv1:+", "srv1:+", 22},
        {"srv1:", "srv1:", 22},
        {"srv1:70000", "srv1:70000", 22},
        {"[fe80::1]:2200", "fe80::1", 2200},
        {"[fe80::1]", "fe80::1", 22},
        {"[::1]:0", "::1", 0},
        {"[::1]:x", "::1", 22},
        {"[::1]x", "::1", 22},
        {"[::1", "[::1", 22},
        {" srv1 ", " srv1 ", 22},
        {"fe80::1", "fe80::1", 22},
        {"", "", 22},
    };
    for (const SplitCase& c : cases) {
        HostProfile profile;
        profile.host = std::string(c.typed);
        split_host_port(profile);
        EXPECT_EQ(profile.host, c.host) << c.typed;
        EXPECT_EQ(profile.port, c.port) << c.typed;
    }
}

}  // namespace
}  // namespace skelvane::config
