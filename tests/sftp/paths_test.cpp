#include "sftp/paths.hpp"

#include <gtest/gtest.h>

namespace skelvane::sftp {
namespace {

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

}  // namespace
}  // namespace skelvane::sftp
