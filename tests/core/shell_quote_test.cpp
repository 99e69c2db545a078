#include "core/shell_quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures/sshd.hpp"

namespace skelvane {
namespace {

// The shell itself reads back exactly what was quoted.
TEST(ShellQuote, TheShellSeesTheExactText) {
    EXPECT_EQ(shell_quote("/tmp/it's"), "'/tmp/it'\\''s'");
    EXPECT_EQ(shell_quote(""), "''");
    for (std::string text : {"plain", "/srv/it's", "$(rm -rf ~)", "a\"b`c`\\n", "-n", "two\nlines", "'''", " "}) {
        SCOPED_TRACE(text);
        auto echoed = testing::run_program({"sh", "-c", "printf %s " + shell_quote(text)});
        EXPECT_EQ(echoed.output, text);
    }
}

// Relative paths cannot pass for options or for standard input.
TEST(ShellQuote, RelativePathsGetADotSlash) {
    for (auto [path, quoted] : std::vector<std::pair<std::string, std::string>>{
             {"/srv/-x", "'/srv/-x'"}, {"-rf", "'./-rf'"}, {"-", "'./-'"}, {"a/it's", "'./a/it'\\''s'"}})
        EXPECT_EQ(shell_quote_path(path), quoted) << path;
}

}  // namespace
}  // namespace skelvane
