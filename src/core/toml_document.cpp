// toml++'s implementation, compiled once, here (see CMakeLists.txt).
#define TOML_IMPLEMENTATION
#include "core/toml_document.hpp"

#include <fmt/format.h>

namespace skelvane {

std::expected<toml::table, TomlSyntaxError> parse_toml_document(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& e) {
        return std::unexpected(
            TomlSyntaxError{std::string(e.description()), e.source().begin.line, e.source().begin.column});
    }
}

Result<toml::table> parse_toml(std::string_view text) {
    auto document = parse_toml_document(text);
    if (document) return std::move(*document);
    const TomlSyntaxError& e = document.error();
    return fail(fmt::format("{} (line {}, column {})", e.description, e.line, e.column));
}

}  // namespace skelvane
