/*
 * Checks two decisions that depend on whether a forward listens beyond loopback: the warning shown
 * to the user, and the connection limits put on the listener. The warning is decided from the host
 * text in the spec, the limits from a parsed address. Both must treat IPv4-mapped loopback like
 * plain loopback.
 */
#include "forward/exposure.hpp"

#include <gtest/gtest.h>

namespace skelvane::forward {
namespace {

using config::ForwardKind;

TEST(Exposure, OnlyLocalAndSocksForwardsBeyondLoopbackAreWarnedAbout) {
    const std::string port_warning =
        "Порт доступен не только с этого компьютера: любой, кто до него дотянется, попадёт в сеть сервера.";
    const std::string proxy_warning =
        "Прокси доступен не только с этого компьютера: любой, кто до него дотянется, выйдет через сервер куда угодно.";
    struct Case {
        ForwardKind kind;
        const char* bind_host;
        std::optional<std::string> warning;
    } cases[] = {
        {ForwardKind::Local, "127.0.0.1", std::nullopt},
        {ForwardKind::Local, " 127.0.0.2 ", std::nullopt},
        {ForwardKind::Dynamic, "LocalHost", std::nullopt},
        {ForwardKind::Dynamic, "::1", std::nullopt},
        {ForwardKind::Local, "::ffff:127.0.0.1", std::nullopt},
        {ForwardKind::Local, "0.0.0.0", port_warning},
        {ForwardKind::Local, "192.168.1.10", port_warning},
        {ForwardKind::Local, "my-laptop", port_warning},
        {ForwardKind::Dynamic, "::", proxy_warning},
        {ForwardKind::Dynamic, "", proxy_warning},
        {ForwardKind::Remote, "0.0.0.0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind_host);
        config::PortForward spec;
        spec.kind = c.kind;
        spec.bind_host = c.bind_host;
        EXPECT_EQ(exposure_warning(spec), c.warning);
    }
}

TEST(Exposure, LimitsHoldOnlyBeyondLoopback) {
    const ConnectionLimits exposed{std::chrono::seconds(3), 7};
    for (const char* address : {"127.0.0.1", "::1", "::ffff:127.0.0.1"}) {
        auto limits = limits_for(asio::ip::make_address(address), exposed);
        // For loopback only the missing handshake limit is checked; the cap is not.
        EXPECT_FALSE(limits.handshake_timeout) << address;
    }
    for (const char* address : {"0.0.0.0", "::", "10.1.2.3"}) {
        auto limits = limits_for(asio::ip::make_address(address), exposed);
        EXPECT_EQ(limits.handshake_timeout, std::chrono::milliseconds(3000)) << address;
        EXPECT_EQ(limits.max_open, 7u) << address;
    }
}

}  // namespace
}  // namespace skelvane::forward
