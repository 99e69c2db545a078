/*
 * Checks that the file name is the part after the last slash once trailing slashes are dropped, so
 * "/srv/app//" gives "app" and a path of slashes alone gives "".
 */
#include "core/remote_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace skelvane {
namespace {

TEST(RemotePath, FileNames) {
    for (auto [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"/etc/nginx/nginx.conf", "nginx.conf"},
             {"/srv/app//", "app"},
             {"notes.txt", "notes.txt"},
             {"a/-b", "-b"},
             {"/", ""},
             {"///", ""},
             {"", ""},
         })
        EXPECT_EQ(remote_file_name(path), name) << path;
}

}  // namespace
}  // namespace skelvane
