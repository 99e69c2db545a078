/*
 * Checks the shell script that gathers a remote entry's properties and the parser that reads its
 * output. The script prints a marker line such as @@owner or @@dirs before each part, and the
 * parser uses these markers to tell the parts apart. Both sides must agree on the markers, yet the
 * tests check them separately and run no shell.
 */
#include "sftp/props.hpp"

#include <gtest/gtest.h>

#include "core/shell_quote.hpp"

namespace skelvane::files {
namespace {

TEST(PropsScript, QuotesThePathTwiceAndCountsOnlyForFolders) {
    const auto file = props_script("/srv/it's", false);
    // The path is quoted once for the assignment to P, and the whole script again as the argument
    // of sh -c. The owner lookup tries the GNU form of stat, then the BSD form, then ls.
    EXPECT_EQ(file, "sh -c " + shell_quote("P='/srv/it'\\''s'; echo @@owner; stat -c '%U %G' -- \"$P\" 2>/dev/null || "
                                           "stat -f '%Su %Sg' \"$P\" 2>/dev/null || ls -ld \"$P\" 2>/dev/null | awk "
                                           "'{print $3, $4}'"));
    EXPECT_EQ(file.find("L="), std::string::npos);
    const auto folder = props_script("/srv", true);
    EXPECT_NE(folder.find("; L=50; t() {"), std::string::npos);
    EXPECT_NE(folder.find("echo @@dirs; t find \"$P\" -type d 2>/dev/null | wc -l"), std::string::npos);
}

// The owner comes as an optional pair, so a case can write {} for an owner that was not found.
PropsDetails details(std::optional<std::uint64_t> files, std::optional<std::uint64_t> dirs,
                     const std::optional<std::pair<std::string, std::string>>& owner, std::uint64_t size,
                     SizeKind kind, bool partial = false, bool truncated = false) {
    PropsDetails out{files, dirs, {}, size, kind, partial, truncated};
    if (owner) out.owner = *owner;
    return out;
}

TEST(PropsOutput, Parses) {
    const auto owner = std::pair<std::string, std::string>("root", "wheel");
    struct Case {
        std::string text;
        PropsDetails expected;
    };
    // The folder count includes the folder itself, so 2 gives 1, while 0 stays 0. After a "K" line
    // sizes are in kilobytes and approximate: 12 * 1024 = 12288. Code 1 marks the result partial;
    // 124, 142 and 143 mark it truncated. A lone "root" is no owner line, and an unreadable number
    // leaves its field unset.
    const std::vector<Case> cases{
        {"@@owner\nroot wheel extra\n@@du\n4096\t/srv\n@@rc 0\n@@files\n3\n@@dirs\n2\n",
         details(3, 1, owner, 4096, SizeKind::Exact)},
        {"@@owner\r\nroot wheel\r\n@@du\r\nK\r\n12 /srv\r\n@@rc 1\r\n@@files\r\nx\r\n@@dirs\r\n   7\r\n",
         details(std::nullopt, 6, owner, 12288, SizeKind::Approx, true)},
        {"@@owner\nroot\nroot wheel\nother group\n@@du\n@@rc 124\n@@dirs\n0", details({}, 0, owner, 0, SizeKind::Unknown, false, true)},
        {"@@rc 142\n@@dirs\n1\n", details({}, 0, {}, 0, SizeKind::Unknown, false, true)},
        {"@@rc 143\n@@files\n+5\n", details(5, {}, {}, 0, SizeKind::Unknown, false, true)},
        {"@@rc\n5\n@@\n7\nstray\n", details({}, {}, {}, 0, SizeKind::Unknown)},
        {"", details({}, {}, {}, 0, SizeKind::Unknown)},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_props_output(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace skelvane::files
