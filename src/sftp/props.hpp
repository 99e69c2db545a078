#pragma once
// What the properties dialog shows of one remote entry: its SFTP attributes,
// and what a shell command on the server adds (owner names, a folder's size
// and the numbers of files and folders in it).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace skelvane::files {

enum class LinkTarget : std::uint8_t { File, Dir, Broken };

struct PropsFile {};
struct PropsDir {};
struct PropsLink {
    std::string target;  // empty when the link could not be read
    LinkTarget target_kind = LinkTarget::Broken;
};
using PropsKind = std::variant<PropsFile, PropsDir, PropsLink>;

// The entry's own attributes (LSTAT).
struct PropsInfo {
    std::optional<std::uint64_t> size;
    std::string path;
    std::optional<std::string> user, group;  // SFTP version 3 carries no names
    PropsKind kind;
    std::optional<std::uint32_t> permissions;
    std::optional<std::uint32_t> uid, gid;
    std::optional<std::uint32_t> atime, mtime;
};

enum class SizeKind : std::uint8_t { Exact, Approx, Unknown };

// What the properties command reported.
struct PropsDetails {
    std::optional<std::uint64_t> files;
    std::optional<std::uint64_t> dirs;  // the folder itself not counted
    std::optional<std::pair<std::string, std::string>> owner;
    std::uint64_t size = 0;
    SizeKind size_kind = SizeKind::Unknown;
    bool partial = false;    // the size command failed on part of the tree
    bool truncated = false;  // the size command met its time limit

    bool operator==(const PropsDetails&) const = default;
};

// Seconds each size or count command may run on the server.
inline constexpr int kPropsCommandLimit = 50;

// "sh -c " and the quoted script printing "@@owner" and, for a folder,
// "@@du", "@@rc", "@@files" and "@@dirs". A relative path gets "./" in front
// so that no name can pass for an option of stat, du or find.
std::string props_script(std::string_view path, bool folder);

// Never fails: lines it cannot read change nothing.
PropsDetails parse_props_output(std::string_view text);

}  // namespace skelvane::files
