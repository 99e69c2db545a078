#include "core/file_uri.hpp"

#include <cctype>

namespace skelvane {

namespace {

bool unreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool same_ascii_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '?' || c == '#') return std::nullopt;
        if (c != '%') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// The lines of a list, each without its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> uri_lines_paths(const std::vector<std::string_view>& lines, std::size_t first,
                                         std::string_view local_host) {
    std::vector<std::string> paths;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i].starts_with('#')) continue;
        if (auto path = file_uri_path(lines[i], local_host)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

std::string file_uri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(c) || c == '/') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> file_uri_path(std::string_view uri, std::string_view local_host) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !same_ascii_text(uri.substr(0, kScheme.size()), kScheme)) return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !same_ascii_text(host, "localhost") &&
            (local_host.empty() || !same_ascii_text(host, local_host)))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    return percent_decode(rest);
}

std::string uri_list_text(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& path : paths) out += file_uri(path) + "\r\n";
    return out;
}

std::vector<std::string> uri_list_paths(std::string_view text, std::string_view local_host) {
    return uri_lines_paths(lines_of(text), 0, local_host);
}

std::string gnome_copied_files_text(const std::vector<std::string>& paths) {
    std::string out = "copy";
    for (const auto& path : paths) out += "\n" + file_uri(path);
    return out;
}

std::vector<std::string> gnome_copied_files_paths(std::string_view text, std::string_view local_host) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.empty() || (lines.front() != "copy" && lines.front() != "cut")) return {};
    return uri_lines_paths(lines, 1, local_host);
}

}  // namespace skelvane
