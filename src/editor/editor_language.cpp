/*
 * Maps a lower-cased file name to a grammar key, trying whole names first, then the extension,
 * which passes through unless listed.
 */
#include "editor/editor_language.hpp"

#include <array>

#include "core/text_order.hpp"

namespace skelvane::editor {

std::string editor_language(std::string_view file_name) {
    const std::string name = lower_full(file_name);
    if (name == "makefile") return "Makefile";
    if (name == "dockerfile") return "Dockerfile";
    const std::size_t dot = name.rfind('.');
    // Must come before the cut: past this test at least one character follows the dot.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "sh";
    std::string extension = name.substr(dot + 1);
    if (extension == "yml") return "yaml";
    constexpr std::array<std::string_view, 5> INI_LIKE{"cfg", "ini", "env", "conf", "service"};
    for (std::string_view like : INI_LIKE)
        if (extension == like) return "ini";
    return extension;
}

}  // namespace skelvane::editor
