#include "platform/locale.hpp"

#include <gtest/gtest.h>

#include "fixtures/scoped_env.hpp"

namespace skelvane::platform {
namespace {

TEST(Locale, SystemLocaleFollowsTheMessageVariablesInOrder) {
    using testing::ScopedEnv;
    ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
        lang("LANG", std::nullopt);
    EXPECT_EQ(system_locale(), "");
    {
        ScopedEnv set("LANG", "de_DE.UTF-8");
        EXPECT_EQ(system_locale(), "de_DE.UTF-8");
        ScopedEnv set_messages("LC_MESSAGES", "fr_FR.UTF-8");
        EXPECT_EQ(system_locale(), "fr_FR.UTF-8");
        ScopedEnv set_all("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(system_locale(), "ja_JP.UTF-8");
        ScopedEnv set_list("LANGUAGE", ":pt_BR:en");
        EXPECT_EQ(system_locale(), "pt_BR");
        ScopedEnv empty_list("LANGUAGE", "");
        EXPECT_EQ(system_locale(), "ja_JP.UTF-8");
    }
    ScopedEnv empty_all("LC_ALL", "");
    ScopedEnv lang_only("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(system_locale(), "ko_KR.UTF-8");
}

}  // namespace
}  // namespace skelvane::platform
