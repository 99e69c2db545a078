/*
 * Checks the UTF-8 helpers that the rest of the text handling builds on: validation, lossy
 * decoding, white space, stepping by character, eliding and upper case. Offsets are in bytes and
 * are expected to fall on character starts. Ill-formed input is not an error for the decoding,
 * stepping and eliding functions; the first two stand U+FFFD in for what they cannot read.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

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

TEST(Text, LossyDecodingReplacesEachIllFormedSequenceOnce) {
    struct Case {
        std::string_view bytes, text;
    };
    // A lead byte and the valid continuation bytes after it count as one sequence, so "\xE2\x82"
    // gives one mark. In "\xED\xA0\x80" the second byte is already outside what \xED allows, so
    // the three bytes are replaced one by one.
    const Case cases[] = {
        {"plain Привет \U0001F680", "plain Привет \U0001F680"},
        {"caf\xC3", "caf\uFFFD"},                          // cut at the end
        {"\xE2\x82z", "\uFFFDz"},                          // cut in the middle: one for both bytes
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong: the lead is never valid
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"a\xFF"
         "b\x80"
         "c",
         "a\uFFFDb\uFFFDc"},
        {std::string_view("\0x", 2), std::string_view("\0x", 2)},
    };
    for (const auto& c : cases) {
        auto text = decode_utf8_lossy(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(is_valid_utf8(text));
    }
}

TEST(Text, WordsSplitAtUnicodeWhiteSpace) {
    // next_word takes its word off the front of rest and skips white space, so the loop needs no
    // position of its own. An empty word means the end, and by then the trailing blanks are
    // consumed too.
    std::string_view rest = "  one\ttwo\u00A0three\u3000\r\nfour \u200Bfive  ";
    std::vector<std::string_view> words;
    for (auto word = next_word(rest); !word.empty(); word = next_word(rest)) words.push_back(word);
    EXPECT_EQ(words, (std::vector<std::string_view>{"one", "two", "three", "four", "\u200Bfive"}));
    EXPECT_EQ(rest, "");
}

TEST(Text, ControlCharactersBecomeVisible) {
    EXPECT_EQ(visible_controls("plain Привет"), "plain Привет");
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The ten bytes include "[0m", which stays as it is once the escape before it is made visible.
    EXPECT_EQ(visible_controls(std::string_view("a\0\n\r\t\x1b[0m\x7f", 10)), "a␀␊␍␉␛[0m␡");
    // U+0085 and U+009F are controls without a picture character of their own, so they become
    // U+FFFD; the no-break space is no control and stays.
    EXPECT_EQ(visible_controls("\u0085\u009F\u00A0"), "\uFFFD\uFFFD\u00A0");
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
    EXPECT_EQ(code_point_at(text, 1), U'ж');
    EXPECT_EQ(code_point_at(text, 3), U'😀');
    EXPECT_EQ(code_point_at("\xFF", 0), U'\uFFFD');
    EXPECT_TRUE(is_white_space(U'\u3000'));
    EXPECT_FALSE(is_white_space(U'\u200B'));
}

// Long names keep their beginning and their end, cut between characters.
TEST(Text, QuotedNamesAreElidedInTheMiddle) {
    // Counts characters, not bytes, since the limit on quoted names is in characters.
    auto chars = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t pos = 0; pos < text.size(); pos = next_char_offset(text, pos)) ++n;
        return n;
    };
    const std::string fits(kQuotedChars, 'f');
    EXPECT_EQ(quoted_name(fits), fits);
    EXPECT_EQ(quoted_name(""), "");
    // One character too many: 80 from the front, the ellipsis and 79 from the back make 160 again,
    // so the result is no longer than the limit.
    EXPECT_EQ(quoted_name(fits + "g"), std::string(80, 'f') + "…" + std::string(78, 'f') + "g");

    std::string cyrillic = "/srv/";
    while (cyrillic.size() < 4096) cyrillic += "ж";
    // Two-byte letters, plain ASCII and bytes that are no UTF-8 at all: the limit holds for the
    // three alike.
    for (const std::string& long_name : {cyrillic + "/конец.txt", std::string(4202, 'x'), std::string(300, '\xff')}) {
        const auto quoted = quoted_name(long_name);
        EXPECT_EQ(chars(quoted), kQuotedChars) << quoted;
        EXPECT_NE(quoted.find("…"), std::string::npos);
        // Cutting inside a character would make a valid name invalid, and eliding does not repair
        // an invalid one.
        EXPECT_EQ(is_valid_utf8(quoted), is_valid_utf8(long_name));
    }
    EXPECT_TRUE(quoted_name(cyrillic + "/конец.txt").starts_with("/srv/жж"));
    EXPECT_TRUE(quoted_name(cyrillic + "/конец.txt").ends_with("жж/конец.txt"));
}

// The result may be longer than the input: "ß" becomes two letters.
TEST(Text, UnicodeUpperCase) { EXPECT_EQ(unicode_upper("straße ёж"), "STRASSE ЁЖ"); }

}  // namespace
}  // namespace skelvane
