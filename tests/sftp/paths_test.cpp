/*
 * Checks how remote paths are joined and split, and how remote names turn into local ones that can
 * be created on disk. Names are first made harmless for the file system, then numbered when two
 * come out alike, and finally cut when a suffix would push them past kMaxNameBytes. The numbering
 * depends on what the same LocalNames object gave out before, so the order of calls matters in
 * those tests.
 */
#include "sftp/paths.hpp"

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "fixtures/long_names.hpp"

namespace skelvane::sftp {
namespace {

// An absolute second part replaces the base, and a base of "." or "" adds nothing. For the parent,
// a trailing slash is ignored, "/" is its own parent, and a bare name lies in ".".
TEST(RemotePaths, JoinAndParent) {
    EXPECT_EQ(join_remote_path("/", "etc"), "/etc");
    EXPECT_EQ(join_remote_path(".", "a"), "a");
    EXPECT_EQ(join_remote_path("", "a"), "a");
    EXPECT_EQ(join_remote_path("/x", "/abs"), "/abs");
    EXPECT_EQ(join_remote_path("/x", "y"), "/x/y");
    for (auto [path, parent] : std::vector<std::pair<std::string, std::string>>{
             {"/home/u/docs/", "/home/u"}, {"/home", "/"}, {"/", "/"}, {"docs", "."}, {"a/b", "a"}, {"", "/"}}) {
        EXPECT_EQ(remote_parent(path), parent) << path;
    }
}

// Every result is one safe name: never a path, never "." or "..".
TEST(RemotePaths, SanitizedLocalNames) {
    // Forbidden and control characters become one "_" apiece, and dots and spaces at the end are
    // dropped; a name with nothing left becomes "_". U+0085 takes two bytes but gives a single
    // "_". Bytes that are not valid UTF-8 pass unchanged.
    for (auto [name, local] : std::vector<std::pair<std::string, std::string>>{
             {"a:b?.txt", "a_b_.txt"},
             {"name. . ", "name"},
             {"...", "_"},
             {"..", "_"},
             {".", "_"},
             {"", "_"},
             {"../../.bashrc", ".._.._.bashrc"},
             {"a/b", "a_b"},
             {"back\\slash", "back_slash"},
             {std::string("nul\0x", 5), "nul_x"},
             {"tab\tand\x7f\u0085", "tab_and__"},
             {"\"*<>|", "_____"},
             {".hidden", ".hidden"},
             {"Файл", "Файл"},
             {"\xff\xfe", "\xff\xfe"},
         }) {
        EXPECT_EQ(sanitize_local_name(name), local) << name;
    }
}

// Entries landing in one folder never share a name.
TEST(LocalNames, NumberNamesThatComeOutAlike) {
    LocalNames names;
    std::vector<std::string> given;
    // The first three all sanitize to "a_b.txt" and get no number, (2) and (3). The real "a_b
    // (2).txt" then finds its name taken and becomes "a_b (2) (2).txt". The number goes before the
    // extension, but ".bashrc" has none, so it goes to the end. "A_b.txt" differs by case and
    // counts as new.
    for (auto remote : {"a:b.txt", "a?b.txt", "a_b.txt", "a_b (2).txt", ".bashrc", ".bashrc", "a|b", "a\\b", "A:b.txt"})
        given.push_back(names.take(remote));
    EXPECT_EQ(given, (std::vector<std::string>{"a_b.txt", "a_b (2).txt", "a_b (3).txt", "a_b (2) (2).txt", ".bashrc",
                                               ".bashrc (2)", "a_b", "a_b (2)", "A_b.txt"}));
}

// Numbered and temporary names stay within the file system's limit, cut
// between characters.
TEST(LocalNames, NamesNearTheLimitStayWithinIt) {
    for (const auto& name : testing::names_near_the_limit()) {
        // Steps back over two whole characters, so the stem stays valid UTF-8 and leaves some room
        // for ".txt".
        const auto stem = name.substr(0, previous_char_offset(name, previous_char_offset(name, name.size())));
        LocalNames names;
        const auto first = names.take(name + ":");  // sanitized: one byte more
        const auto second = names.take(name + "?");
        EXPECT_EQ(first, name + "_");
        EXPECT_TRUE(second.ends_with(" (2)") && second.size() <= kMaxNameBytes && is_valid_utf8(second)) << second;
        const auto ext = names.take(stem + ".txt");
        const auto ext2 = names.take(stem + ".txt");
        EXPECT_TRUE(ext2.ends_with(" (2).txt") && ext2.size() <= kMaxNameBytes && is_valid_utf8(ext2)) << ext2;
        EXPECT_NE(ext, ext2);

        for (int attempt : {0, 1}) {
            const auto partial = partial_name(name, attempt);
            const std::string suffix = attempt == 0 ? ".part" : ".1.part";
            EXPECT_TRUE(partial.size() <= kMaxNameBytes && is_valid_utf8(partial)) << partial;
            // A name that fits together with its suffix must stay uncut and visible; the checks
            // below apply to the longer ones.
            if (name.size() + suffix.size() <= kMaxNameBytes) {
                EXPECT_EQ(partial, name + suffix);
                continue;
            }
            // Hidden, with as much of the name as fits.
            const auto kept = partial.substr(1, partial.size() - 1 - suffix.size());
            EXPECT_EQ(partial, "." + kept + suffix);
            // What was kept must be a true beginning of the name, with at most two bytes of the
            // limit unused: the room left when a three-byte character no longer fits.
            EXPECT_TRUE(name.starts_with(kept) && partial.size() + 3 > kMaxNameBytes) << partial;
        }
        const auto temp = temporary_sibling_name(".", name, ".0123456789abcdef.tmp");
        EXPECT_TRUE(temp.size() <= kMaxNameBytes && temp.size() + 3 > kMaxNameBytes && temp.starts_with(".") &&
                    is_valid_utf8(temp))
            << temp;
    }
    const std::string too_long(300, 'z');  // cannot be the final name either
    EXPECT_EQ(partial_name(too_long, 0), too_long + ".part");
    EXPECT_EQ(partial_name("short", 0), "short.part");
    EXPECT_EQ(partial_name("short", 2), "short.2.part");
    EXPECT_EQ(temporary_sibling_name(".", "short", ".ab.tmp"), ".short.ab.tmp");
}

}  // namespace
}  // namespace skelvane::sftp
