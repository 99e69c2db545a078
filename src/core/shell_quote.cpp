#include "core/shell_quote.hpp"

namespace skelvane {

std::string shell_quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string shell_quote_path(std::string_view path) {
    if (path.starts_with('/')) return shell_quote(path);
    return shell_quote("./" + std::string(path));
}

}  // namespace skelvane
