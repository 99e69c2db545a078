// The locale variables in the order the C library consults them for
// messages: LANGUAGE (a colon-separated list of preferences), LC_ALL,
// LC_MESSAGES, LANG.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/locale.hpp"

namespace skelvane::platform {

std::string system_locale() {
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            std::string_view first = rest.substr(0, rest.find(':'));
            if (!first.empty()) return std::string(first);
            rest.remove_prefix(std::min(rest.size(), first.size() + 1));
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

}  // namespace skelvane::platform
