#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace skelvane {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A version-4 UUID made of 16 random bytes, with its version and variant
    // bits set (platform::random_uuid gives the random bytes).
    static Uuid version4(std::array<std::uint8_t, 16> random_bytes);
    // Accepts the forms the configuration files allow for ids: 32 hex digits,
    // 8-4-4-4-12 with hyphens, that form in braces or after "urn:uuid:";
    // hex digits in either case.
    static std::optional<Uuid> parse(std::string_view text);
    // Same, with the reason when the text is no UUID.
    static std::expected<Uuid, std::string> read(std::string_view text);
    // 36 characters: lower-case hex in groups of 8-4-4-4-12.
    std::string to_string() const;
    // 32 lower-case hex digits without hyphens.
    std::string to_hex() const;

    bool operator==(const Uuid&) const = default;
};

}  // namespace skelvane
