#include "config/host_address.hpp"

#include "core/text.hpp"

namespace skelvane::config {
namespace {

// The host between the brackets and what follows the "]"; nothing without
// a closing bracket. `text` starts with "[".
struct Bracketed {
    std::string_view host;
    std::string_view after;
};
std::optional<Bracketed> split_brackets(std::string_view text) {
    const std::size_t close = text.find(']', 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Bracketed{text.substr(1, close - 1), text.substr(close + 1)};
}

// The last ":" of a "host:port" text, or nothing when there is none or the
// part before it holds another one (a bare IPv6 address).
std::optional<std::size_t> port_colon(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (text.substr(0, colon).find(':') != std::string_view::npos) return std::nullopt;
    return colon;
}

}  // namespace

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<QuickConnectTarget> parse_quick_connect(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const std::size_t at = t.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == t.size()) return std::nullopt;
    QuickConnectTarget target{std::string(t.substr(0, at)), {}, 22};
    const std::string_view rest = t.substr(at + 1);

    std::string_view host = rest;
    std::optional<std::string_view> port_text;
    if (rest.starts_with('[')) {
        auto bracketed = split_brackets(rest);
        if (!bracketed) return std::nullopt;
        host = bracketed->host;
        if (!bracketed->after.empty()) {
            if (!bracketed->after.starts_with(':')) return std::nullopt;
            port_text = bracketed->after.substr(1);
        }
    } else if (auto colon = port_colon(rest)) {
        host = rest.substr(0, *colon);
        port_text = rest.substr(*colon + 1);
    }
    if (port_text) {
        auto port = parse_port_text(*port_text);
        if (!port || *port == 0) return std::nullopt;
        target.port = *port;
    }
    if (host.empty() || contains_white_space(host)) return std::nullopt;
    target.host = std::string(host);
    return target;
}

HostProfile quick_connect_profile(const QuickConnectTarget& target) {
    HostProfile profile;
    profile.username = target.username;
    profile.host = target.host;
    profile.port = target.port;
    return profile;
}

void split_host_port(HostProfile& profile) {
    const std::string_view text = trim_white_space(profile.host);
    if (text.empty()) return;
    if (text.starts_with('[')) {
        auto bracketed = split_brackets(text);
        if (!bracketed) return;
        std::optional<std::uint16_t> port;
        if (bracketed->after.starts_with(':')) port = parse_port_text(bracketed->after.substr(1));
        std::string host(bracketed->host);
        profile.host = std::move(host);
        if (port) profile.port = *port;
        return;
    }
    auto colon = port_colon(text);
    if (!colon) return;
    auto port = parse_port_text(text.substr(*colon + 1));
    if (!port || *port == 0) return;
    std::string host(text.substr(0, *colon));
    profile.host = std::move(host);
    profile.port = *port;
}

}  // namespace skelvane::config
