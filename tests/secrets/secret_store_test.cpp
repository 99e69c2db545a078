#include "secrets/secret_store.hpp"
#include "platform/random.hpp"

#include <gtest/gtest.h>

namespace skelvane::secrets {
namespace {

TEST(SecretKeys, NameTheHostByItsIdText) {
    auto id = Uuid::parse("6f1c2b9e-3d4a-4e5f-8a7b-1c2d3e4f5a6b");
    ASSERT_TRUE(id);
    EXPECT_EQ(password_key(*id), "host-6f1c2b9e-3d4a-4e5f-8a7b-1c2d3e4f5a6b-password");
    EXPECT_EQ(passphrase_key(*id), "host-6f1c2b9e-3d4a-4e5f-8a7b-1c2d3e4f5a6b-passphrase");
    Uuid random = platform::random_uuid();
    EXPECT_EQ(password_key(random).size(), 50u);
    EXPECT_EQ(passphrase_key(random).size(), 52u);
}

}  // namespace
}  // namespace skelvane::secrets
