#include "ssh/known_hosts.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/base64.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/files.hpp"
#include "platform/user_folders.hpp"

namespace skelvane::ssh {
namespace {

// Appends and rewrites of known_hosts files, so that no line is lost when
// several connections accept keys at once.
std::mutex& write_lock() {
    static std::mutex lock;
    return lock;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Far beyond any real known_hosts file.
constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

// The whole file, nothing when it does not exist.
Result<std::optional<std::string>> read_file(const std::filesystem::path& path) {
    auto failure = [&](std::string cause) {
        return std::unexpected(
            Error(std::move(cause)).context(i18n::tr("не удалось прочитать {path}", {{"path", path.string()}})));
    };
    auto text = platform::read_file(path, kMaxFileSize);
    if (!text && text.error().kind == platform::ReadError::Kind::Missing) return std::optional<std::string>();
    if (!text) return failure(std::move(text.error().text));
    if (!is_valid_utf8(*text)) return failure("the file is not valid UTF-8");
    return std::optional<std::string>(std::move(*text));
}

// Lines without their line feed (and a carriage return before it).
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> split_patterns(std::string_view field) {
    std::vector<std::string_view> patterns;
    for (;;) {
        auto comma = field.find(',');
        patterns.push_back(field.substr(0, comma));
        if (comma == std::string_view::npos) return patterns;
        field.remove_prefix(comma + 1);
    }
}

bool is_hashed(std::string_view pattern) { return pattern.starts_with("|1|"); }

bool hashed_pattern_matches(std::string_view pattern, std::string_view entry_name) {
    auto rest = pattern.substr(3);
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return false;
    auto hash_text = rest.substr(bar + 1);
    hash_text = hash_text.substr(0, hash_text.find('|'));
    auto salt = base64_decode(rest.substr(0, bar));
    auto hash = base64_decode(hash_text);
    if (!salt || !hash || hash->size() != 20) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
              reinterpret_cast<const unsigned char*>(entry_name.data()), entry_name.size(), digest, &length) ||
        length != 20) {
        return false;
    }
    return CRYPTO_memcmp(digest, hash->data(), 20) == 0;
}

bool is_wildcard_or_negated(std::string_view pattern) {
    return !is_hashed(pattern) && (pattern.starts_with('!') || pattern.find_first_of("*?") != std::string_view::npos);
}

// A host field without wildcards or negations, with the patterns that name
// `entry_name` removed; nothing when the field has wildcards or negations.
std::optional<std::string> field_without_name(std::string_view field, std::string_view entry_name) {
    std::string kept;
    for (auto pattern : split_patterns(field)) {
        if (is_wildcard_or_negated(pattern)) return std::nullopt;
        bool names_host =
            is_hashed(pattern) ? hashed_pattern_matches(pattern, entry_name) : ascii_lower(pattern) == entry_name;
        if (names_host || pattern.empty()) continue;
        if (!kept.empty()) kept += ',';
        kept.append(pattern);
    }
    return kept;
}

}  // namespace

std::optional<std::filesystem::path> known_hosts_path() {
    auto home = platform::home_folder();
    if (!home) return std::nullopt;
    return *home / ".ssh" / "known_hosts";
}

std::filesystem::path known_hosts_path_or(const std::filesystem::path& config_dir) {
    return known_hosts_path().value_or(config_dir / "known_hosts");
}

std::string known_hosts_entry_name(std::string_view host, std::uint16_t port) {
    std::string lowered = ascii_lower(host);
    if (port == 22) return lowered;
    return "[" + lowered + "]:" + std::to_string(port);
}

std::optional<KnownHostsLine> parse_known_hosts_line(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    std::vector<std::string_view> fields;
    while (!line.empty() && fields.size() < 4) {
        auto end = std::ranges::find_if(line, is_space) - line.begin();
        fields.push_back(line.substr(0, static_cast<std::size_t>(end)));
        line.remove_prefix(static_cast<std::size_t>(end));
        line = trim(line);
    }
    KnownHostsLine entry;
    std::size_t next = 0;
    if (!fields.empty() && fields[0].starts_with('@')) entry.marker = fields[next++];
    if (fields.size() < next + 3) return std::nullopt;
    entry.host_patterns = fields[next];
    if (auto blob = base64_decode(fields[next + 2])) entry.key = parse_public_key_blob(*blob);
    return entry;
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Backtracking to the latest "*" only: the same answers as trying every
    // tail for every "*", without deep recursion on long patterns.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool host_patterns_match(std::string_view hosts_field, std::string_view entry_name) {
    bool matched = false;
    for (auto pattern : split_patterns(hosts_field)) {
        if (is_hashed(pattern)) {
            matched = matched || hashed_pattern_matches(pattern, entry_name);
        } else if (pattern.starts_with('!')) {
            if (glob_match(ascii_lower(pattern.substr(1)), entry_name)) return false;
        } else if (glob_match(ascii_lower(pattern), entry_name)) {
            matched = true;
        }
    }
    return matched;
}

std::string format_known_hosts_line(std::string_view host, std::uint16_t port, const PublicKey& key) {
    return known_hosts_entry_name(host, port) + " " + public_key_text(key);
}

Result<HostKeyStatus> lookup_known_host(const std::filesystem::path& path, std::string_view host, std::uint16_t port,
                                        const PublicKey& key) {
    auto text = read_file(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return HostKeyStatus::Unknown;
    std::string name = known_hosts_entry_name(host, port);
    bool known = false, changed = false;
    for (auto line : split_lines(**text)) {
        auto entry = parse_known_hosts_line(line);
        if (!entry || !entry->key || !host_patterns_match(entry->host_patterns, name)) continue;
        bool same_key = *entry->key == key;
        if (entry->marker) {
            if (*entry->marker == "@revoked" && same_key) return HostKeyStatus::Revoked;
            continue;
        }
        if (same_key) {
            known = true;
        } else if (entry->key->same_type(key)) {
            changed = true;
        }
    }
    if (known) return HostKeyStatus::Known;
    return changed ? HostKeyStatus::Changed : HostKeyStatus::Unknown;
}

Status append_known_host(const std::filesystem::path& path, std::string_view host, std::uint16_t port,
                         const PublicKey& key) {
    std::lock_guard guard(write_lock());
    return platform::append_line(path, format_known_hosts_line(host, port, key));
}

Status replace_known_host(const std::filesystem::path& path, std::string_view host, std::uint16_t port,
                          const PublicKey& key) {
    std::lock_guard guard(write_lock());
    // A file that exists but cannot be read is left alone: rewriting it
    // from nothing would lose its lines.
    auto text = read_file(path);
    if (!text) return std::unexpected(std::move(text.error()));
    std::string old_text = text->value_or("");
    std::string name = known_hosts_entry_name(host, port);
    std::string out;
    for (auto line : split_lines(old_text)) {
        auto entry = parse_known_hosts_line(line);
        bool old_key = entry && !entry->marker && entry->key && entry->key->same_type(key) &&
                       host_patterns_match(entry->host_patterns, name);
        if (!old_key) {
            out.append(line).append("\n");
            continue;
        }
        auto rest = field_without_name(entry->host_patterns, name);
        if (!rest) {
            out.append(line).append("\n");  // wildcard lines belong to the user
        } else if (!rest->empty()) {
            auto start = static_cast<std::size_t>(entry->host_patterns.data() - line.data());
            out.append(line.substr(0, start))
                .append(*rest)
                .append(line.substr(start + entry->host_patterns.size()))
                .append("\n");
        }
    }
    out.append(format_known_hosts_line(host, port, key)).append("\n");
    return platform::write_atomic(path, out);
}

}  // namespace skelvane::ssh
