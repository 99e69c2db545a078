#include "core/text_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace skelvane {
namespace {

int sign(std::weak_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

TEST(TextOrder, NaturalOrderTable) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"file2", "file10", -1},
        {"a007", "a7", 0},
        {"0", "00", 0},
        {"A1", "a01", 0},
        {"a.txt", "B.txt", -1},
        {"B", "b", 0},
        {"1", "a", -1},  // a digit against a letter: code points
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"x9y", "x10", -1},
        {"x10a", "x10b", -1},
        {"file0010", "file9", 1},
        {"Äpfel", "äpfel", 0},
        {"Ωmega", "ωmega", 0},
        // Character by character: İ maps to i and U+0307, longer than i's own.
        {"İ", "i\u0307", 1},
        {"İ", "i", 1},
        {"İx", "i\u0307x", 1},
        {"99999999999999999999999", "100000000000000000000000", -1},  // beyond 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(natural_cmp(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(natural_cmp(c.b, c.a)), -c.expected);
    }
}

TEST(TextOrder, StableSortKeepsEqualNamesInTheirOrder) {
    std::vector<std::string> names{"img12.png", "img2.png", "Img3.png", "img02.png"};
    std::ranges::stable_sort(names, [](const auto& a, const auto& b) { return natural_cmp(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"img2.png", "img02.png", "Img3.png", "img12.png"}));
}

TEST(TextOrder, IllFormedBytesStillOrder) {
    EXPECT_EQ(sign(natural_cmp("a\xFF", "a\xFE")), 1);
    EXPECT_EQ(sign(natural_cmp("a\xFF", "a\xFF")), 0);
    EXPECT_EQ(sign(natural_cmp("a\xFF", "az")), 1);
}

// Keys made once compare as their names do, in every pair of a table that
// holds digit runs, case pairs, non-ASCII letters and ill-formed bytes.
TEST(TextOrder, NaturalKeysCompareAsTheirNames) {
    const std::vector<std::string> names{"file2",  "file10", "a007", "a7",    "0",     "00",   "A1",    "a01",
                                         "a.txt",  "B.txt",  "B",    "b",     "1",     "a",    "abc",   "ab",
                                         "",       "x9y",    "x10",  "Äpfel", "äpfel", "ΣΑΣ",  "σας",   "Я2",
                                         "я10",    "a\xFF", "a\xFE", "az",    "a\xC3", "a\xC3\xA4",
                                         // Either side of the digits, and runs of any length.
                                         "a/", "a:", "a5", "a00", "a0b", "a 1", "x" + std::string(300, '7'), "x8"};
    for (const auto& a : names)
        for (const auto& b : names) {
            const NaturalKey ka = natural_key(a);
            const NaturalKey kb = natural_key(b);
            ASSERT_TRUE(ka.exact && kb.exact);
            EXPECT_EQ(sign(natural_cmp(ka, kb)), sign(natural_cmp(a, b))) << a << " vs " << b;
        }
    // A character whose mapping is longer is left to the names.
    EXPECT_FALSE(natural_key("xİ").exact);
}

TEST(TextOrder, LowerCaseForms) {
    EXPECT_EQ(lower_full("ÄRGER Straße"), "ärger straße");
    EXPECT_EQ(lower_full("İ"), "i\u0307");
    EXPECT_EQ(lower_full("GZ"), "gz");
    EXPECT_EQ(lower_full("Mixed_Case-09.TXT"), "mixed_case-09.txt");
    EXPECT_EQ(compare_lowered("Beta", "alpha"), std::strong_ordering::greater);
    EXPECT_EQ(compare_lowered("Work", "work"), std::strong_ordering::equal);
    EXPECT_EQ(compare_lowered("ab", "abc"), std::strong_ordering::less);
}

}  // namespace
}  // namespace skelvane
