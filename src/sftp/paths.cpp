#include "sftp/paths.hpp"

#include "core/text.hpp"

namespace skelvane::sftp {
namespace {

// At most `bytes` bytes of `name`, never ending inside a UTF-8 sequence.
std::string_view cut_name(std::string_view name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
    return name.substr(0, bytes);
}

// "name (2).ext"; a stem cut short where the whole would be too long.
std::string numbered(std::string_view name, int n) {
    const std::string tag = " (" + std::to_string(n) + ")";
    auto dot = name.rfind('.');
    // A hidden name's leading dot, or an extension too long to keep, is no
    // extension.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot + tag.size() >= kMaxNameBytes) dot = name.size();
    const auto stem = cut_name(name.substr(0, dot), kMaxNameBytes - tag.size() - (name.size() - dot));
    return std::string(stem) + tag + std::string(name.substr(dot));
}

}  // namespace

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

std::string LocalNames::take(std::string_view remote_name) {
    const std::string name = sanitize_local_name(remote_name);
    std::string chosen = name;
    for (int n = 2; used_.contains(chosen); ++n) chosen = numbered(name, n);
    used_.insert(chosen);
    return chosen;
}

std::string temporary_sibling_name(std::string_view lead, std::string_view name, std::string_view suffix) {
    // A name too long in itself can never be had; its own name fails then,
    // before any byte is moved.
    if (lead.size() + name.size() + suffix.size() <= kMaxNameBytes || name.size() > kMaxNameBytes)
        return std::string(lead) + std::string(name) + std::string(suffix);
    return "." + std::string(cut_name(name, kMaxNameBytes - 1 - suffix.size())) + std::string(suffix);
}

std::string partial_name(std::string_view name, int attempt) {
    return temporary_sibling_name("", name, attempt == 0 ? ".part" : "." + std::to_string(attempt) + ".part");
}

}  // namespace skelvane::sftp
