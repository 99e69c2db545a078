/*
 * Decides whether an address keeps a listener on this computer, and from that picks the warning
 * and the connection limits. The warning starts from configured text and the limits from a parsed
 * address, but both end in the same is_loopback test.
 */
#include "forward/exposure.hpp"

#include <algorithm>
#include <cctype>

#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::forward {
namespace {

bool is_loopback(const asio::ip::address& address) {
    if (address.is_loopback()) return true;
    if (!address.is_v6() || !address.to_v6().is_v4_mapped()) return false;
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    host = trim_white_space(host);
    if (equals_ignoring_case(host, "localhost") || equals_ignoring_case(host, "localhost.")) return true;
    std::error_code invalid;
    auto address = asio::ip::make_address(std::string(host), invalid);
    // Nothing is resolved: any other name counts as exposed, even if it leads to loopback, and so
    // do empty text and 0.0.0.0.
    return !invalid && is_loopback(address);
}

std::optional<std::string> exposure_warning(const config::PortForward& forward) {
    if (is_loopback_host(forward.bind_host)) return std::nullopt;
    switch (forward.kind) {
        case config::ForwardKind::Local:
            return i18n::tr(
                "Порт доступен не только с этого компьютера: любой, кто до него дотянется, попадёт в сеть сервера.");
        case config::ForwardKind::Dynamic:
            return i18n::tr(
                "Прокси доступен не только с этого компьютера: любой, кто до него дотянется, выйдет через сервер "
                "куда угодно.");
        // This kind listens on the server's side, not on this computer.
        case config::ForwardKind::Remote: return std::nullopt;
    }
    return std::nullopt;
}

ConnectionLimits limits_for(const asio::ip::address& bound, const ConnectionLimits& exposed) {
    if (is_loopback(bound)) return {};
    return exposed;
}

}  // namespace skelvane::forward
