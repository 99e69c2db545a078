#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelvane {
namespace {

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("plain ascii"));
    EXPECT_TRUE(is_valid_utf8("Привет, 世界 \U0001F680"));
    EXPECT_FALSE(is_valid_utf8("caf\xC3"));           // cut sequence
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xFF"));
}

TEST(Text, TrimsEveryUnicodeWhiteSpace) {
    EXPECT_EQ(trim_white_space(" \t\n\v\f\r name \u00A0\u2003\u3000\u0085"), "name");
    EXPECT_EQ(trim_white_space("a b"), "a b");
    EXPECT_EQ(trim_white_space("\u2028\u2029\u202F\u205F\u1680"), "");
    EXPECT_EQ(trim_white_space(""), "");
    // Zero-width space is not White_Space.
    EXPECT_EQ(trim_white_space("\u200B"), "\u200B");
    EXPECT_TRUE(contains_white_space("a\u00A0b"));
    EXPECT_TRUE(contains_white_space("a\tb"));
    EXPECT_FALSE(contains_white_space("host.example"));
}

TEST(Text, StepsOverWholeCharacters) {
    const std::string text = "aж😀b";  // 1, 2, 4 and 1 bytes
    std::vector<std::size_t> forward{0};
    while (forward.back() < text.size()) forward.push_back(next_char_offset(text, forward.back()));
    EXPECT_EQ(forward, (std::vector<std::size_t>{0, 1, 3, 7, 8}));
    EXPECT_EQ(previous_char_offset(text, 7), 3u);
    EXPECT_EQ(previous_char_offset(text, 3), 1u);
    EXPECT_EQ(previous_char_offset(text, 0), 0u);
    EXPECT_EQ(next_char_offset(text, 8), 8u);
    EXPECT_EQ(char_at(text, 1), U'ж');
    EXPECT_EQ(char_at(text, 3), U'😀');
    EXPECT_EQ(char_at("\xFF", 0), U'\uFFFD');
}

TEST(Text, IllFormedSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(to_valid_utf8("ok"), "ok");
    EXPECT_EQ(to_valid_utf8("a\xFF"
                            "b"),
              "a\uFFFDb");
    EXPECT_EQ(to_valid_utf8("caf\xC3"), "caf\uFFFD");
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8("\xED\xA0\x80x\xC0\xAF")));
}

TEST(Text, UnicodeCaseMapping) {
    EXPECT_EQ(unicode_lower("CONFIG.YML"), "config.yml");
    EXPECT_EQ(unicode_lower("ДокУМЕНТ.TXT"), "документ.txt");
    EXPECT_EQ(unicode_upper("straße ёж"), "STRASSE ЁЖ");
}

}  // namespace
}  // namespace skelvane
