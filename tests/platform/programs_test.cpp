#include "platform/programs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/scoped_env.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wait.hpp"

namespace skelvane::platform {
namespace {

using testing::read_file;
using testing::TempDir;

// A program that writes its arguments, then where each of its descriptors
// leads, into `record` (renamed into place once complete).
void write_recorder(const std::filesystem::path& program, const std::filesystem::path& record) {
    // The descriptors are listed first, before any redirection of the script's own.
    testing::write_file(program,
                        "#!/bin/sh\n"
                        "fds=$(for f in /proc/$$/fd/*; do echo \"fd ${f##*/} $(readlink \"$f\")\"; done)\n"
                        "out='" +
                            record.string() +
                            "'\n"
                            "for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done > \"$out.tmp\"\n"
                            "echo \"$fds\" >> \"$out.tmp\"\n"
                            "mv \"$out.tmp\" \"$out\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

bool gone(int pid) {
    // A zombie keeps its /proc entry; a reaped child has none.
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(Programs, StartsWithNullStreamsAndNoInheritedDescriptors) {
    TempDir dir;
    write_recorder(dir / "editor", dir / "record");
    // A descriptor of ours without close-on-exec, as libraries leave them.
    const int leaked = ::open((dir / "secret").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(leaked, 0);

    auto pid = start_program({(dir / "editor").string(), {"two words", "{file}", ""}});
    ::close(leaked);
    ASSERT_TRUE(pid) << pid.error().render();
    ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(dir / "record"); }));
    const std::string record = read_file(dir / "record");
    EXPECT_NE(record.find("arg two words\narg {file}\narg \n"), std::string::npos) << record;
    EXPECT_NE(record.find("fd 0 /dev/null\n"), std::string::npos) << record;
    EXPECT_NE(record.find("fd 1 /dev/null\n"), std::string::npos) << record;
    EXPECT_NE(record.find("fd 2 /dev/null\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("secret"), std::string::npos) << record;
    EXPECT_TRUE(testing::wait_until([&] { return gone(*pid); }));
}

TEST(Programs, FindsProgramsInPathAndReportsOnesThatCannotStart) {
    TempDir dir;
    write_recorder(dir / "my-editor", dir / "record");
    const char* path = std::getenv("PATH");
    testing::ScopedEnv env("PATH", dir.path().string() + ":" + (path ? path : ""));
    ASSERT_TRUE(start_program({"my-editor", {}}));
    EXPECT_TRUE(testing::wait_until([&] { return std::filesystem::exists(dir / "record"); }));

    auto missing = start_program({"no-such-editor-anywhere", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().render(), "No such file or directory");
    EXPECT_FALSE(start_program({"", {}}));
}

TEST(Programs, TheDefaultProgramIsXdgOpenWithThePathAsOneArgument) {
    TempDir dir;
    write_recorder(dir / "xdg-open", dir / "record");
    const char* path = std::getenv("PATH");
    testing::ScopedEnv env("PATH", dir.path().string() + ":" + (path ? path : ""));
    ASSERT_TRUE(open_with_default_program(dir / "a file; rm -rf x.txt"));
    ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(dir / "record"); }));
    EXPECT_EQ(read_file(dir / "record").substr(0, read_file(dir / "record").find("fd ")),
              "arg " + (dir / "a file; rm -rf x.txt").string() + "\n");
}

}  // namespace
}  // namespace skelvane::platform
