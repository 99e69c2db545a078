#include "config/toml_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/toml_document.hpp"

namespace skelvane::config {
namespace {

TEST(TomlWriter, KeysComeOutInTheOrderWritten) {
    TomlWriter out;
    out.string("zeta", "z");
    out.integer("alpha", 1);
    out.boolean("mid", true);
    EXPECT_EQ(std::move(out).finish().value(), "zeta = \"z\"\nalpha = 1\nmid = true\n");
}

TEST(TomlWriter, AnyUtf8TextSurvivesTomlPlusPlus) {
    std::string every_control;
    for (char c = 0; c < 0x20; ++c) every_control += c;
    every_control += '\x7F';
    const std::string texts[] = {
        "",
        "  leading and trailing  ",
        "quote \" and 'single' and \"\"\" triple",
        "back\\slash \\n not a newline \\u0041",
        every_control,
        "Привет, 世界, مرحبا, \U0001F680, e\u0301",
        "line one\r\nline two\n",
        "# not a comment = [x]",
    };
    for (const std::string& text : texts) {
        TomlWriter out;
        out.string("value", text);
        out.string("quoted key", text);
        auto document = std::move(out).finish();
        ASSERT_TRUE(document);
        auto table = parse_toml(*document);
        ASSERT_TRUE(table) << *document << table.error().render();
        EXPECT_EQ((*table)["value"].value<std::string>(), text);
        EXPECT_EQ((*table)["quoted key"].value<std::string>(), text);
    }
}

TEST(TomlWriter, FloatsReadBackAsTheSame32BitValue) {
    const float values[] = {14.0f, 0.6f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, -0.0f, 123456789.0f, 1e20f};
    for (float value : values) {
        TomlWriter out;
        out.real("f", value);
        auto document = std::move(out).finish().value();
        auto table = parse_toml(document);
        ASSERT_TRUE(table) << document;
        auto read = (*table)["f"].value_exact<double>();
        ASSERT_TRUE(read) << document;
        EXPECT_EQ(static_cast<float>(*read), value) << document;
    }
    TomlWriter special;
    special.real("a", std::numeric_limits<float>::infinity());
    special.real("b", -std::numeric_limits<float>::infinity());
    special.real("c", std::nanf(""));
    EXPECT_EQ(std::move(special).finish().value(), "a = inf\nb = -inf\nc = nan\n");
}

TEST(TomlWriter, RefusesWhatTomlCannotHold) {
    TomlWriter big;
    big.integer("n", std::uint64_t{1} << 63);
    EXPECT_FALSE(std::move(big).finish());

    TomlWriter largest;
    largest.integer("n", (std::uint64_t{1} << 63) - 1);
    EXPECT_EQ(std::move(largest).finish().value(), "n = 9223372036854775807\n");

    TomlWriter bad_text;
    bad_text.string("s", "\xC3\x28");
    EXPECT_FALSE(std::move(bad_text).finish());
}

}  // namespace
}  // namespace skelvane::config
