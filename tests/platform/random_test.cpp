#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <set>

namespace skelvane::platform {
namespace {

TEST(Random, UuidsAreVersionFourAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        Uuid id = random_uuid();
        std::string text = id.to_string();
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace skelvane::platform
