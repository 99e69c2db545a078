/*
 * Splits a duration into days, hours and minutes and picks the translated phrase by its largest
 * unit, dropping leftover seconds.
 */
#include "monitor/format_uptime.hpp"

#include <cstdint>
#include <limits>

#include "i18n/i18n.hpp"

namespace skelvane::monitor {

std::string format_uptime(double seconds) {
    constexpr double kBeyond = 18446744073709551616.0;  // 2^64
    std::uint64_t s = 0;
    // Converting a double of 2^64 or more to this type is undefined, so it is capped first.
    if (seconds >= kBeyond) {
        s = std::numeric_limits<std::uint64_t>::max();
    } else if (seconds > 0) {  // false for NaN too
        s = static_cast<std::uint64_t>(seconds);
    }
    // 93784 seconds give 1 day, 2 hours and 3 minutes.
    auto days = std::to_string(s / 86400);
    auto hours = std::to_string(s % 86400 / 3600);
    auto minutes = std::to_string(s % 3600 / 60);
    if (s >= 86400) {
        return i18n::tr("{d} д {h} ч {m} мин", {{"d", days}, {"h", hours}, {"m", minutes}});
    }
    if (s >= 3600) return i18n::tr("{h} ч {m} мин", {{"h", hours}, {"m", minutes}});
    return i18n::tr("{m} мин", {{"m", minutes}});
}

}  // namespace skelvane::monitor
