#include "core/uuid.hpp"

#include <fmt/format.h>
#include <algorithm>

namespace skelvane {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `digits` holds 32 characters.
std::expected<Uuid, std::string> from_hex_digits(std::string_view digits) {
    Uuid id;
    for (std::size_t i = 0; i < 32; ++i) {
        int v = hex_value(digits[i]);
        if (v < 0) return std::unexpected(fmt::format("invalid character `{}` at {}", digits[i], i + 1));
        id.bytes[i / 2] = static_cast<std::uint8_t>(id.bytes[i / 2] << 4 | v);
    }
    return id;
}

// `offset` is where `text` starts in the caller's text, for the reported positions.
std::expected<Uuid, std::string> read_hyphenated(std::string_view text, std::size_t offset) {
    static constexpr std::size_t group_lengths[] = {8, 4, 4, 4, 12};
    std::string digits;
    std::size_t group = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '-') {
            if (group >= 4 || length != group_lengths[group]) {
                return std::unexpected(fmt::format("invalid group length in group {}: expected {}, found {}", group + 1,
                                                   group_lengths[std::min<std::size_t>(group, 4)], length));
            }
            ++group;
            length = 0;
            continue;
        }
        if (hex_value(c) < 0) {
            return std::unexpected(fmt::format("invalid character `{}` at {}", c, offset + i + 1));
        }
        digits += c;
        ++length;
    }
    if (group != 4) return std::unexpected(fmt::format("invalid group count: expected 5, found {}", group + 1));
    if (length != group_lengths[4]) {
        return std::unexpected(fmt::format("invalid group length in group 5: expected 12, found {}", length));
    }
    return from_hex_digits(digits);
}

}  // namespace

Uuid Uuid::version4(std::array<std::uint8_t, 16> random_bytes) {
    Uuid id{random_bytes};
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::expected<Uuid, std::string> Uuid::read(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string("empty text"));
    if (text.size() == 32) return from_hex_digits(text);
    std::string_view body = text;
    std::size_t offset = 0;
    if (body.starts_with("urn:uuid:")) {
        offset = 9;
    } else if (body.starts_with('{')) {
        if (!body.ends_with('}')) return std::unexpected(std::string("missing closing brace"));
        offset = 1;
        body.remove_suffix(1);
    }
    body.remove_prefix(offset);
    if (body.size() != 36) {
        return std::unexpected(
            fmt::format("invalid length: expected 32 hex digits or 36 characters with hyphens, found {}", text.size()));
    }
    return read_hyphenated(body, offset);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    auto id = read(text);
    if (!id) return std::nullopt;
    return *id;
}

std::string Uuid::to_hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string Uuid::to_string() const {
    std::string hex = to_hex();
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20);
}

}  // namespace skelvane
