/*
 * Rewrites a path after it or a folder above it has moved; `out` is written only on success.
 */
#include "editor/external_edit_job.hpp"

namespace skelvane::editor {
namespace {

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

bool moved_along(std::string_view path, std::string_view moved, std::string_view to, std::string& out) {
    moved = without_trailing_slashes(moved);
    to = without_trailing_slashes(to);
    // The root folder is never moved.
    if (moved.empty() || moved == "/") return false;
    if (path == moved) {
        out = std::string(to);
        return true;
    }
    // The slash test keeps "/a/bc" from counting as below "/a/b".
    if (!path.starts_with(moved) || path.size() <= moved.size() || path[moved.size()] != '/') return false;
    // The rest starts with a slash, so a root target adds nothing: "/c", not "//c".
    out = std::string(to == "/" ? "" : to);
    out += path.substr(moved.size());
    return true;
}

}  // namespace skelvane::editor
