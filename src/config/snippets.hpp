#pragma once
// Reusable shell commands and the TOML form of snippets.toml.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/uuid.hpp"
#include "platform/random.hpp"

namespace skelvane::config {

struct Snippet {
    Uuid id = platform::random_uuid();
    std::string name;
    std::string command;
    // Send Enter after the command.
    bool run = true;

    bool operator==(const Snippet&) const = default;
};

struct SnippetsFile {
    std::vector<Snippet> snippets;
};

// The seven built-in snippets, named in the current interface language, each
// with a fresh id.
std::vector<Snippet> default_snippets();

Result<SnippetsFile> parse_snippets(std::string_view toml_text);
Result<std::string> serialize_snippets(const SnippetsFile& file);

}  // namespace skelvane::config
