#include "config/toml_reader.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "config/toml_writer.hpp"
#include "core/toml_document.hpp"

namespace skelvane::config {
namespace {

// The literal that toml++ quotes in its description: 'literal'.
std::string quoted_literal(std::string_view description) {
    auto open = description.find('\'');
    if (open == std::string_view::npos) return {};
    auto close = description.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(description.substr(open + 1, close - open - 1));
}

bool beyond_128_bits(std::string_view literal) {
    std::string digits;
    for (char c : literal) {
        if (c != '_' && c != '+' && c != '-') digits += c;
    }
    unsigned base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'o' || digits[1] == 'b')) {
        base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : 2;
        digits.erase(0, 2);
    }
    constexpr unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 127) - 1;
    unsigned __int128 value = 0;
    for (char c : digits) {
        unsigned digit = std::isdigit(static_cast<unsigned char>(c))
                             ? static_cast<unsigned>(c - '0')
                             : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        if (value > (limit - digit) / base) return true;
        value = value * base + digit;
    }
    return false;
}

bool float_overflows(const std::string& literal) {
    std::string plain;
    for (char c : literal) {
        if (c != '_') plain += c;
    }
    errno = 0;
    double value = std::strtod(plain.c_str(), nullptr);
    return errno == ERANGE && std::isinf(value);
}

// Three causes have fixed wording; the rest keep the reader's own.
std::string syntax_cause(const std::string& description) {
    if (description.find("is not representable in 64 bits") != std::string::npos &&
        beyond_128_bits(quoted_literal(description))) {
        return "integer number overflowed";
    }
    if (description.starts_with("Error while parsing floating-point") && float_overflows(quoted_literal(description))) {
        return "floating-point number overflowed";
    }
    return description;
}

std::string shortened(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

std::string describe_value(const toml::node& value) {
    switch (value.type()) {
        case toml::node_type::string: return "string " + shortened(toml_quoted(*value.value<std::string>()), 60);
        case toml::node_type::integer: return fmt::format("integer {}", *value.value<std::int64_t>());
        case toml::node_type::floating_point: return "float " + toml_float_text(*value.value<double>());
        case toml::node_type::boolean: return *value.value<bool>() ? "boolean true" : "boolean false";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        case toml::node_type::none: break;
    }
    return "nothing";
}

// Nearest 32-bit float; beyond the largest one by at least half a step is infinity.
float to_float(double d) {
    constexpr double rounds_to_infinity = static_cast<double>(FLT_MAX) + 0x1p103;
    if (std::isfinite(d) && std::fabs(d) >= rounds_to_infinity) {
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(d);
}

}  // namespace

Result<toml::table> TomlReader::parse() const {
    auto document = parse_toml_document(text_);
    if (document) return std::move(*document);
    const TomlSyntaxError& e = document.error();
    toml::source_position where{static_cast<toml::source_index>(e.line), static_cast<toml::source_index>(e.column)};
    return std::unexpected(problem(where, syntax_cause(e.description)));
}

Error TomlReader::problem(const toml::source_position& where, std::string_view what) const {
    std::string_view rest = text_;
    for (toml::source_index line = 1; line < where.line && !rest.empty(); ++line) {
        auto end = rest.find('\n');
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    std::string_view line = rest.substr(0, rest.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::string quoted = shortened(line, 80);
    for (char& c : quoted) {
        // Control characters would garble the message wherever it is shown.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return Error(fmt::format("{} (line {}, column {}: `{}`)", what, where.line, where.column, quoted));
}

Error TomlReader::type_problem(const toml::node& value, std::string_view expected) const {
    return problem(value.source().begin, fmt::format("invalid type: {}, expected {}", describe_value(value), expected));
}

Error TomlReader::unknown_spelling(const toml::node& value, std::string_view word,
                                   std::span<const std::string_view> expected) const {
    std::string list;
    for (auto e : expected) {
        if (!list.empty()) list += ", ";
        list += fmt::format("`{}`", e);
    }
    return problem(value.source().begin,
                   fmt::format("unknown variant {}, expected one of {}", shortened(toml_quoted(word), 60), list));
}

Status TomlReader::each_entry(const toml::table& table,
                              const std::function<Status(std::string_view, const toml::node&)>& read) const {
    std::vector<std::pair<std::string_view, const toml::node*>> entries;
    for (const auto& [key, value] : table) entries.emplace_back(key.str(), &value);
    std::ranges::sort(entries, [](const auto& a, const auto& b) {
        const auto& pa = a.second->source().begin;
        const auto& pb = b.second->source().begin;
        return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
    });
    for (const auto& [key, value] : entries) {
        if (auto result = read(key, *value); !result) return result;
    }
    return {};
}

Status TomlReader::each_record(const toml::node& list, const std::function<Status(const toml::table&)>& read) const {
    const toml::array* array = list.as_array();
    if (!array) return std::unexpected(type_problem(list, "an array of tables"));
    for (const toml::node& element : *array) {
        const toml::table* record = element.as_table();
        if (!record) return std::unexpected(type_problem(element, "a table"));
        if (auto result = read(*record); !result) return result;
    }
    return {};
}

Status TomlReader::text(const toml::node& value, std::string& out) const {
    auto s = value.value_exact<std::string>();
    if (!s) return std::unexpected(type_problem(value, "a string"));
    out = std::move(*s);
    return {};
}

Status TomlReader::boolean(const toml::node& value, bool& out) const {
    auto b = value.value_exact<bool>();
    if (!b) return std::unexpected(type_problem(value, "a boolean"));
    out = *b;
    return {};
}

Status TomlReader::integer(const toml::node& value, std::uint16_t& out) const {
    auto n = value.value_exact<std::int64_t>();
    if (!n) return std::unexpected(type_problem(value, "an integer"));
    if (*n < 0 || *n > 65535) {
        return std::unexpected(problem(
            value.source().begin, fmt::format("invalid value: integer {}, expected an integer from 0 to 65535", *n)));
    }
    out = static_cast<std::uint16_t>(*n);
    return {};
}

Status TomlReader::integer(const toml::node& value, std::uint64_t& out) const {
    auto n = value.value_exact<std::int64_t>();
    if (!n) return std::unexpected(type_problem(value, "an integer"));
    if (*n < 0) {
        return std::unexpected(problem(value.source().begin,
                                       fmt::format("invalid value: integer {}, expected a non-negative integer", *n)));
    }
    out = static_cast<std::uint64_t>(*n);
    return {};
}

Status TomlReader::real(const toml::node& value, float& out) const {
    if (auto d = value.value_exact<double>()) {
        out = to_float(*d);
    } else if (auto n = value.value_exact<std::int64_t>()) {
        out = static_cast<float>(*n);
    } else {
        return std::unexpected(type_problem(value, "a number"));
    }
    return {};
}

Status TomlReader::id(const toml::node& value, Uuid& out) const {
    if (const toml::array* bytes = value.as_array()) {
        if (bytes->size() != 16) {
            return std::unexpected(problem(
                value.source().begin, fmt::format("invalid length {}, expected 16 bytes of a UUID", bytes->size())));
        }
        Uuid id;
        for (std::size_t i = 0; i < 16; ++i) {
            const toml::node& element = (*bytes)[i];
            auto n = element.value_exact<std::int64_t>();
            if (!n) return std::unexpected(type_problem(element, "an integer from 0 to 255"));
            if (*n < 0 || *n > 255) {
                return std::unexpected(
                    problem(element.source().begin,
                            fmt::format("invalid value: integer {}, expected an integer from 0 to 255", *n)));
            }
            id.bytes[i] = static_cast<std::uint8_t>(*n);
        }
        out = id;
        return {};
    }
    auto s = value.value_exact<std::string>();
    if (!s) return std::unexpected(type_problem(value, "a UUID string"));
    auto id = Uuid::read(*s);
    if (!id) return std::unexpected(problem(value.source().begin, "UUID parsing failed: " + id.error()));
    out = *id;
    return {};
}

}  // namespace skelvane::config
