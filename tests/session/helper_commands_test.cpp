// The file browser's helper commands run against a real sshd (the server
// runs as the test user on this machine, so results are checked on disk),
// with names that a careless command line would take for options, standard
// input, a remote tar host or several words.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/shell_quote.hpp"
#include "fixtures/app_events.hpp"
#include "fixtures/sftp_peer.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/helper_commands.hpp"

namespace skelvane::testing {
namespace {

namespace fs = std::filesystem;
using session::events::CommandDone;

class HelperCommands : public SftpPeerTest {
protected:
    session::TextResult<std::string> run(std::string command, sftp::CommandOutput output = sftp::CommandOutput::Text) {
        peer.harness.run(session::run_remote_command(app.sink(), peer.session,
                                                     {std::move(command), "Размер папки", "x", false, false, output}));
        return next_event<CommandDone>(app).result;
    }
    // The local tool's answer for the same file.
    static std::string first_field(const std::vector<std::string>& argv, std::string_view input = {}) {
        auto out = run_program(argv, input).output;
        return out.substr(0, out.find_first_of(" \t"));
    }
    AppEvents app;
};

const std::vector<std::string> kNames{"-x", "-", "a b", "it's \"q\" $(id)", "Папка", "a:b", "--checkpoint=1"};

TEST_F(HelperCommands, CompressAndExtractKeepNamesOnDisk) {
    for (const auto& name : kNames) {
        SCOPED_TRACE(name);
        peer.put(name + "/f.txt", "hello " + name);
        EXPECT_EQ(run(sftp::compress_command(peer.remote(name) + "/")), "");
        const std::string archive = peer.remote(name + ".tar.gz");
        ASSERT_TRUE(fs::exists(archive));
        EXPECT_EQ(run_program({"tar", "-tzf", archive}).output, name + "/\n" + name + "/f.txt\n");

        fs::remove_all(peer.remote(name));
        EXPECT_EQ(run(*sftp::extract_command(archive)), "");
        EXPECT_EQ(peer.content(name + "/f.txt"), "hello " + name);
    }
    // A zip, and extracting over an existing file.
    peer.put("-z/-in.txt", "zipped");
    run_program({"sh", "-c", "cd " + shell_quote(peer.remote("-z")) + " && zip -q ./-a.ZIP ./-in.txt"});
    peer.put("-z/-in.txt", "changed");
    EXPECT_TRUE(run(*sftp::extract_command(peer.remote("-z/-a.ZIP"))));
    EXPECT_EQ(peer.content("-z/-in.txt"), "zipped");
}

TEST_F(HelperCommands, SizesAndDigestsMatchTheLocalTools) {
    for (const auto& name : kNames) {
        SCOPED_TRACE(name);
        peer.put(name + "/" + name, std::string(20000, 'x') + name);
        EXPECT_EQ(run(sftp::folder_size_command(peer.remote(name)), sftp::CommandOutput::FirstField),
                  first_field({"du", "-sh", "--", peer.remote(name)}));
        EXPECT_EQ(run(sftp::sha256_command(peer.remote(name + "/" + name)), sftp::CommandOutput::Sha256),
                  first_field({"sha256sum"}, peer.content(name + "/" + name)));
        // A bare name, relative to the folder the shell is in.
        const std::string cd = "cd " + shell_quote(peer.remote(name)) + " && ";
        EXPECT_EQ(run(cd + sftp::sha256_command(name), sftp::CommandOutput::Sha256),
                  first_field({"sha256sum"}, peer.content(name + "/" + name)));
        EXPECT_EQ(run(cd + sftp::folder_size_command(name), sftp::CommandOutput::FirstField),
                  first_field({"du", "-sh", "--", peer.remote(name + "/" + name)}));
    }
}

// Failures of the tool end as failures, never as output to copy.
TEST_F(HelperCommands, FailingToolsAreFailures) {
    peer.folder("dir");
    peer.put("bad.zip", "not a zip");
    const auto failure = [](const session::TextResult<std::string>& result, std::string_view start) {
        return !result && result.error().starts_with(start);
    };
    EXPECT_TRUE(failure(run(sftp::sha256_command(peer.remote("dir")), sftp::CommandOutput::Sha256),
                        "команда завершилась с кодом 1: "));
    EXPECT_TRUE(failure(run(sftp::sha256_command(peer.remote("missing")), sftp::CommandOutput::Sha256),
                        "команда завершилась с кодом "));
    EXPECT_TRUE(failure(run(sftp::folder_size_command(peer.remote("missing")), sftp::CommandOutput::FirstField),
                        "команда завершилась с кодом 1: "));
    EXPECT_TRUE(failure(run(*sftp::extract_command(peer.remote("bad.zip"))), "команда завершилась с кодом 9: "));
    EXPECT_TRUE(failure(run("echo not-hex  -", sftp::CommandOutput::Sha256), "неожиданный вывод команды: "));
    EXPECT_FALSE(peer.exists("missing.tar.gz"));
}

}  // namespace
}  // namespace skelvane::testing
