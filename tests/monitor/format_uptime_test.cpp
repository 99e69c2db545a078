/*
 * Checks that seconds become days, hours and minutes in the current interface language, with
 * larger units left out while they are zero.
 */
#include "monitor/format_uptime.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "i18n/i18n.hpp"

namespace skelvane::monitor {
namespace {

TEST(FormatUptime, WholeDaysHoursAndMinutes) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        std::string_view text;
    };
    // Seconds are cut off, not rounded: 90061 = 86400 + 3600 + 60 + 1 loses its last second.
    // Negative values and NaN count as 0.
    const Case cases[] = {
        {0, "0 мин"},
        {59.9, "0 мин"},
        {61, "1 мин"},
        {3599, "59 мин"},
        {3600, "1 ч 0 мин"},
        {86399, "23 ч 59 мин"},
        {86400, "1 д 0 ч 0 мин"},
        {90061, "1 д 1 ч 1 мин"},
        {-5, "0 мин"},
        {kNaN, "0 мин"},
        {-kInf, "0 мин"},
        {kInf, "213503982334601 д 7 ч 0 мин"},  // the largest 64-bit second count
        {1e30, "213503982334601 д 7 ч 0 мин"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_uptime(c.seconds), c.text);
    }
    // The language is shared by the whole process, so it is set back to Russian below for tests
    // that expect Russian text.
    i18n::set_current_language(i18n::Language::English);
    EXPECT_EQ(format_uptime(90061), "1 d 1 h 1 min");
    i18n::set_current_language(i18n::Language::Russian);
}

}  // namespace
}  // namespace skelvane::monitor
