/*
 * Checks the making, reading and writing of UUIDs. Reading takes four text forms into one value,
 * which is written back in lower case with or without hyphens. parse gives an empty result on bad
 * text, while read also gives a reason.
 */
#include "core/uuid.hpp"

#include <gtest/gtest.h>

namespace skelvane {
namespace {

TEST(Uuid, VersionFourKeepsTheRandomBitsAndSetsVersionAndVariant) {
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xFF);
    // Six bits are fixed and the other 122 kept. The seventh byte's high half becomes 4, so ff
    // turns into 4f, and the ninth byte's top two bits become 10, so ff turns into bf and, below,
    // 00 into 80.
    EXPECT_EQ(Uuid::version4(ones).to_string(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    Uuid zeros = Uuid::version4({});
    EXPECT_EQ(zeros.to_string(), "00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(Uuid::parse(zeros.to_string()), zeros);
}

TEST(Uuid, AcceptsEveryTextFormInEitherCase) {
    const std::string canonical = "0123abcd-4567-89ef-0123-456789abcdef";
    auto expected = Uuid::parse(canonical);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->to_string(), canonical);
    EXPECT_EQ(expected->to_hex(), "0123abcd456789ef0123456789abcdef");
    for (const char* form :
         {"0123abcd456789ef0123456789abcdef", "0123ABCD-4567-89EF-0123-456789ABCDEF",
          "{0123abcd-4567-89ef-0123-456789abcdef}", "urn:uuid:0123abcd-4567-89ef-0123-456789abcdef"}) {
        EXPECT_EQ(Uuid::parse(form), expected) << form;
    }
    EXPECT_EQ(Uuid::parse("00000000-0000-0000-0000-000000000000"), Uuid{});
}

TEST(Uuid, RejectsOtherTextsWithAReason) {
    // Hyphens must stand in their exact places, a brace needs its partner, the urn form needs
    // hyphens, and blanks around the text are not trimmed.
    for (const char* bad : {"", "0123abcd", "0123abcd-4567-89ef-0123-456789abcdeg",
                            "0123abcd4-567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123456789abcdef0",
                            "{0123abcd-4567-89ef-0123-456789abcdef", "urn:uuid:0123abcd456789ef0123456789abcdef",
                            " 0123abcd456789ef0123456789abcdef", "0123abcd-4567-89ef-0123-456789abcdef-"}) {
        auto read = Uuid::read(bad);
        ASSERT_FALSE(read) << bad;
        EXPECT_FALSE(read.error().empty()) << bad;
    }
}

}  // namespace
}  // namespace skelvane
