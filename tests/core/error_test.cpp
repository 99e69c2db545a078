#include "core/error.hpp"

#include <gtest/gtest.h>

namespace skelvane {
namespace {

TEST(Error, RendersOutermostContextFirstDownToRootCause) {
    Result<int> failed = fail("connection reset");
    failed = with_context(std::move(failed), [] { return std::string("запуск shell"); });
    EXPECT_EQ(failed.error().render(), "запуск shell: connection reset");

    failed = with_context(std::move(failed), [] { return std::string("outer"); });
    EXPECT_EQ(failed.error().render(), "outer: запуск shell: connection reset");
    EXPECT_EQ(Error("root only").render(), "root only");
}

TEST(Error, SuccessIsUntouchedAndBuildsNoMessage) {
    bool built = false;
    Result<int> ok = with_context(Result<int>(7), [&] {
        built = true;
        return std::string("never");
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 7);
    EXPECT_FALSE(built);
}

}  // namespace
}  // namespace skelvane
