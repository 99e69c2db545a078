/*
 * Checks the shell command lines built for helper jobs on the server, and how their output is read
 * back. Tables pair an input with the exact text expected: a file name decides the extraction
 * tool, a path is quoted into size, checksum, compress and extract commands, and raw output
 * becomes a result or an error. The tests share no state and run no command, so they need neither
 * a server nor a shell.
 */
#include "sftp/helper_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelvane::sftp {
namespace {

// The match ignores letter case and needs the dot: "A.TGZ" gets tar, but a file called just "zip"
// gets nothing. A lone .gz, .bz2 or .xz is one packed file and no tar archive, so it must yield no
// tool.
TEST(HelperCommands, ArchiveSuffixesPickTheTool) {
    struct Case {
        std::string name;
        std::optional<std::string_view> tool;
    };
    const std::vector<Case> cases{
        {"a.tar.gz", "tar -xzf"}, {"A.TGZ", "tar -xzf"},   {"a.tar.bz2", "tar -xjf"}, {"a.tbz2", "tar -xjf"},
        {"a.tar.xz", "tar -xJf"}, {"a.txz", "tar -xJf"},   {"a.tar", "tar -xf"},      {"Архив.ZIP", "unzip -o"},
        {"a.gz", std::nullopt},   {"a.bz2", std::nullopt}, {"a.xz", std::nullopt},    {"zip", std::nullopt},
        {"АРХИВ.TAR.GZ", "tar -xzf"},
    };
    for (const auto& c : cases) EXPECT_EQ(archive_extract_command(c.name), c.tool) << c.name;
}

// No path can pass for an option, for standard input or for tar's host:file.
TEST(HelperCommands, CommandTexts) {
    struct Case {
        std::string path;
        std::string size, sha, compress;
        std::optional<std::string> extract;
    };
    // A relative path gains "./", so "-" becomes './-'. To compress "/home/u/dir/", the last slash
    // is dropped, the parent '/home/u' goes to cd and the name 'dir' to tar. A quote inside a path
    // closes the string, is escaped and opens it again: it's becomes 'it'\''s'.
    const std::vector<Case> cases{
        {"/home/u/dir/", "du -sh -- '/home/u/dir/'", "sha256sum < '/home/u/dir/'",
         "cd '/home/u' && tar -czf './dir.tar.gz' -- 'dir'", std::nullopt},
        {"/x", "du -sh -- '/x'", "sha256sum < '/x'", "cd '/' && tar -czf './x.tar.gz' -- 'x'", std::nullopt},
        {"x.tgz", "du -sh -- './x.tgz'", "sha256sum < './x.tgz'", "cd './.' && tar -czf './x.tgz.tar.gz' -- 'x.tgz'",
         "cd './.' && tar -xzf './x.tgz'"},
        {"-", "du -sh -- './-'", "sha256sum < './-'", "cd './.' && tar -czf './-.tar.gz' -- '-'", std::nullopt},
        {"-rf/-x.zip", "du -sh -- './-rf/-x.zip'", "sha256sum < './-rf/-x.zip'",
         "cd './-rf' && tar -czf './-x.zip.tar.gz' -- '-x.zip'", "cd './-rf' && unzip -o './-x.zip'"},
        {"/srv/it's $(x) a:b.tar", "du -sh -- '/srv/it'\\''s $(x) a:b.tar'", "sha256sum < '/srv/it'\\''s $(x) a:b.tar'",
         "cd '/srv' && tar -czf './it'\\''s $(x) a:b.tar.tar.gz' -- 'it'\\''s $(x) a:b.tar'",
         "cd '/srv' && tar -xf './it'\\''s $(x) a:b.tar'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_size_command(c.path), c.size);
        EXPECT_EQ(sha256_command(c.path), c.sha);
        EXPECT_EQ(compress_command(c.path), c.compress);
        EXPECT_EQ(extract_command(c.path), c.extract);
    }
}

TEST(HelperCommands, OutputFormsTakeTheFirstFieldOrFail) {
    const std::string digest(64, 'a');
    struct Case {
        CommandOutput form;
        std::string output;
        std::optional<std::string> result;  // none: a failure
    };
    // A digest must be exactly 64 hex digits: the leading backslash or the added "a" makes 65
    // characters, and the "g" case has the right length but a wrong digit.
    const std::vector<Case> cases{
        {CommandOutput::Text, "a b\nc", "a b\nc"},
        {CommandOutput::Text, "", ""},
        {CommandOutput::FirstField, "4.0K\t/srv/a b", "4.0K"},
        {CommandOutput::FirstField, "", std::nullopt},
        {CommandOutput::Sha256, digest + "  -", digest},
        {CommandOutput::Sha256, "\\" + digest + "  -", std::nullopt},
        {CommandOutput::Sha256, digest.substr(1) + "g  -", std::nullopt},
        {CommandOutput::Sha256, digest + "a", std::nullopt},
        {CommandOutput::Sha256, "sha256sum: -: Is a directory", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = command_result(c.form, c.output);
        EXPECT_EQ(result ? std::optional(*result) : std::nullopt, c.result) << c.output;
        if (!result) {
            // The error has to quote the raw output, because that text says what went wrong on the
            // server.
            EXPECT_NE(result.error().render().find(c.output), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace skelvane::sftp
