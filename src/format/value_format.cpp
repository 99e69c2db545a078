/*
 * Turns raw numbers into display text. Sizes are scaled step by step and put into a translated
 * pattern, times go through the local calendar, and mode bits are tested one by one against a
 * fixed row of letters. The functions share no state.
 */
#include "format/value_format.hpp"

#include <array>
#include <cstdio>
#include <ctime>

#include "i18n/i18n.hpp"

namespace skelvane::format {

std::string format_size(std::uint64_t bytes) {
    if (bytes < 1024) return i18n::tr("{v} Б", {{"v", std::to_string(bytes)}});
    static constexpr std::array<const char*, 4> units{"{v} КБ", "{v} МБ", "{v} ГБ", "{v} ТБ"};
    constexpr double kStep = 1.0 / 1024.0;
    double value = static_cast<double>(bytes) * kStep;
    std::size_t unit = 0;
    // The second test keeps the index inside the array, so huge sizes gain digits instead of a
    // unit. 1536 bytes enter as 1.5 and skip the loop; 3145728 enter as 3072 and leave as 3.0 with
    // unit 1.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value *= kStep;
        ++unit;
    }
    // printf rounds the exact binary value, ties to even: 1.25 gives 1.2.
    char number[48];
    std::snprintf(number, sizeof number, "%.1f", value);
    return i18n::tr(units[unit], {{"v", number}});
}

std::string format_mtime(std::optional<std::uint32_t> seconds_since_epoch) {
    if (!seconds_since_epoch) return {};
    const std::time_t when = static_cast<std::time_t>(*seconds_since_epoch);
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

std::string format_permissions(std::uint32_t mode) {
    std::string text(10, '-');
    switch (mode & 0xF000) {
        case 0x4000: text[0] = 'd'; break;
        case 0xA000: text[0] = 'l'; break;
        default: break;
    }
    static constexpr char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) {
        // Bit 0 tests 0400, the owner's read bit, and writes index 1, just after the type letter;
        // 0644 gives rw-r--r--.
        if (mode & (0400u >> bit)) text[static_cast<std::size_t>(bit) + 1] = letters[bit];
    }
    return text;
}

}  // namespace skelvane::format
