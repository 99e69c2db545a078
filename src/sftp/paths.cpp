#include "sftp/paths.hpp"

#include "core/text.hpp"

namespace skelvane::sftp {

std::string join_remote_path(std::string_view folder, std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    if (folder.empty() || folder == ".") return std::string(name);
    if (folder.back() == '/') return std::string(folder) + std::string(name);
    return std::string(folder) + "/" + std::string(name);
}

std::string remote_parent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return "/";
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string sanitize_local_name(std::string_view name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t next = next_char_offset(name, pos);
        const char32_t c = code_point_at(name, pos);
        const bool forbidden = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == U'"' || c == U'*' || c == U':' ||
                               c == U'<' || c == U'>' || c == U'?' || c == U'\\' || c == U'|' || c == U'/';
        if (forbidden)
            out += '_';
        else
            out.append(name.substr(pos, next - pos));
        pos = next;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty()) out = "_";
    return out;
}

}  // namespace skelvane::sftp
