#pragma once
// Whole TOML 1.1 documents. toml++ reports syntax errors by exception; this
// is the one place that turns them into error values.
#include <toml++/toml.h>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace skelvane {

// Parses a whole TOML document; the error is the reader's own message.
Result<toml::table> parse_toml(std::string_view text);

// The reader's description and where it stopped (1-based), for callers that
// lay out the position themselves.
struct TomlSyntaxError {
    std::string description;
    std::size_t line = 0;
    std::size_t column = 0;
};
std::expected<toml::table, TomlSyntaxError> parse_toml_document(std::string_view text);

}  // namespace skelvane
