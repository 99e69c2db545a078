// A helper command against a server that ignores the channel window: the
// connection ends with data lost, and the command must say so instead of
// passing what arrived for its whole output.
#include "sftp/remote_command.hpp"

#include <gtest/gtest.h>

#include "fixtures/hostile_sshd.hpp"
#include "ssh/channel.hpp"

namespace skelvane::testing {
namespace {

TEST(RemoteCommand, OutputCutByAWindowOverrunIsAnError) {
    HostileSshd server({"--mode", "flood", "--bytes", std::to_string(64 << 20)});
    EngineHarness harness;
    auto session = server.connect(harness);
    ASSERT_TRUE(session);
    asio::io_context context;
    auto output = server.run_through_flood(context, *session, sftp::run_command(*session, "flood", {}));
    ASSERT_FALSE(output) << output->output.size() << " bytes passed for the whole output";
    EXPECT_EQ(output.error().render(), ssh::kWindowOverrun);
}

}  // namespace
}  // namespace skelvane::testing
