#include "core/fuzzy_score.hpp"

#include <gtest/gtest.h>

namespace skelvane {
namespace {

TEST(FuzzyScore, ScoresRunsWordStartsAndSubstrings) {
    struct Case {
        std::string_view query;
        std::string_view text;
        std::optional<std::int32_t> score;
    };
    const Case cases[] = {
        {"conn", "connect", 8693},
        {"conn", "reconnect", 5891},
        {"conn", "Подключиться: db", std::nullopt},
        {"", "anything", 0},
        {"  ", "anything", 0},
        {"C O", "connect", (9 + 6 + 60) * 100 - 7},  // white space in the query is left out
        {"DF", "disk free", (9 + 1 + 8) * 100 - 9},  // f starts a word; "df" is no substring
        {"up", "cat /proc/uptime", (1 + 8 + 6 + 60) * 100 - 16},
        {"ПРОД", "прод-веб", (9 + 6 + 6 + 6 + 60) * 100 - 8},
        {"ab", "a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fuzzy_score(c.query, c.text), c.score) << c.query << " / " << c.text;
}

}  // namespace
}  // namespace skelvane
