#include "sftp/remove_tree.hpp"

#include <gtest/gtest.h>

#include "fixtures/sftp_peer.hpp"
#include "sftp/client.hpp"

namespace skelvane::testing {
namespace {

class RemoveTree : public SftpPeerTest {
protected:
    Status remove(std::string_view name) { return peer.harness.run(sftp::remove_tree(client, peer.remote(name))); }
    // The removals the server saw since `mark`, as paths inside `files`. A
    // link to a folder sorts among the folders, and is removed as a link.
    std::vector<std::string> removals(std::size_t mark) {
        std::vector<std::string> out;
        for (const auto& line : peer.log_lines("name \"", mark)) {
            for (std::string_view kind : {"remove name \"", "rmdir name \""}) {
                auto at = line.find(kind);
                if (at == std::string::npos) continue;
                auto path = line.substr(at + kind.size());
                path = path.substr(0, path.find('"'));
                out.push_back(std::string(kind.substr(0, kind.find(' '))) + " " + path.substr(peer.remote("").size()));
            }
        }
        return out;
    }
};

TEST_F(RemoveTree, EmptiesFoldersDepthFirstInListingOrder) {
    peer.put("t/y", "");
    peer.put("t/x", "");
    peer.put("t/b/1", "");
    peer.folder("t/a");
    peer.put("outside/keep", "k");
    peer.link("t/link_out", "../outside");
    peer.link("t/dangling", "nowhere");
    const auto mark = peer.log_mark();
    ASSERT_TRUE(remove("t"));
    EXPECT_EQ(removals(mark), (std::vector<std::string>{"rmdir t/a", "remove t/b/1", "rmdir t/b", "remove t/link_out",
                                                        "remove t/dangling", "remove t/x", "remove t/y", "rmdir t"}));
    EXPECT_EQ(peer.content("outside/keep"), "k");
}

TEST_F(RemoveTree, ALinkGivenIsRemovedAsALink) {
    peer.put("real/inside", "i");
    peer.link("link", "real");
    ASSERT_TRUE(remove("link"));
    EXPECT_FALSE(peer.exists("link"));
    EXPECT_EQ(peer.content("real/inside"), "i");
}

TEST_F(RemoveTree, TheFirstFailureEndsTheWalk) {
    peer.put("t/locked/file", "");
    peer.folder("t/locked", 0555);
    peer.put("t/z", "");
    auto failed = remove("t");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().render(), peer.remote("t/locked/file") + ": Permission denied");
    EXPECT_TRUE(peer.exists("t/z"));

    auto missing = remove("missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().render(), peer.remote("missing") + ": No such file");
}

}  // namespace
}  // namespace skelvane::testing
