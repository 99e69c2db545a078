/*
 * Checks the display text made for file sizes, modification times and permission bits. The
 * language is state shared by the whole process: the first test expects Russian units without
 * choosing a language, so the test that switches it must put Russian back. Time results depend on
 * the zone, which is fixed for that test.
 */
#include "format/value_format.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "fixtures/scoped_env.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::format {
namespace {

// The unit is chosen before rounding: 1048575 / 1024 is 1023.999, shown as 1024.0 КБ and not as
// 1.0 МБ. ТБ is the last unit, so larger sizes only grow the number.
TEST(FormatSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Б"},
        {1023, "1023 Б"},
        {1024, "1.0 КБ"},
        {1280, "1.2 КБ"},  // exactly 1.25: ties to even
        {1536, "1.5 КБ"},
        {1792, "1.8 КБ"},  // exactly 1.75
        {1048575, "1024.0 КБ"},
        {1048576, "1.0 МБ"},
        {1073741824, "1.0 ГБ"},
        {1099511627776, "1.0 ТБ"},
        {1125899906842624, "1024.0 ТБ"},
        {UINT64_MAX, "16777216.0 ТБ"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

TEST(FormatSize, UnitFollowsTheLanguageButNotTheNumber) {
    i18n::set_current_language(i18n::Language::English);
    EXPECT_EQ(format_size(1536), "1.5 KB");
    EXPECT_EQ(format_size(5), "5 B");
    i18n::set_current_language(i18n::Language::German);
    // Only the number and the blank are compared, to show that German keeps the decimal point.
    EXPECT_EQ(format_size(1536).substr(0, 4), "1.5 ");
    i18n::set_current_language(i18n::Language::Russian);
}

TEST(FormatMtime, LocalTimeWithoutSeconds) {
    // POSIX zones count westwards, so -3 means three hours ahead of UTC and time 0 falls at 03:00.
    testing::ScopedEnv zone("TZ", "<+03>-3");
    tzset();
    EXPECT_EQ(format_mtime(std::nullopt), "");
    EXPECT_EQ(format_mtime(0), "1970-01-01 03:00");
    EXPECT_EQ(format_mtime(59), "1970-01-01 03:00");
    EXPECT_EQ(format_mtime(4294967295u).substr(0, 4), "2106");
}

TEST(FormatPermissions, TypeLetterAndTriples) {
    EXPECT_EQ(format_permissions(0100644), "-rw-r--r--");
    EXPECT_EQ(format_permissions(0040755), "drwxr-xr-x");
    EXPECT_EQ(format_permissions(0120777), "lrwxrwxrwx");
    EXPECT_EQ(format_permissions(0), "----------");
    EXPECT_EQ(format_permissions(0104755), "-rwxr-xr-x");  // set-user-id not shown
    EXPECT_EQ(format_permissions(0020666), "-rw-rw-rw-");  // character device
    EXPECT_EQ(format_permissions(0140755), "-rwxr-xr-x");  // socket
}

}  // namespace
}  // namespace skelvane::format
