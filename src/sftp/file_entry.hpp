#pragma once
// One entry of a remote folder listing, and the stamp of a remote file.
#include <cstdint>
#include <optional>
#include <string>

namespace skelvane::sftp {

struct FileEntry {
    // Exactly as the server sent it.
    std::string name;
    // The listed folder joined with name.
    std::string path;
    // Seconds since 1970-01-01 UTC.
    std::optional<std::uint32_t> mtime;
    // The whole mode word: file-type bits and permission bits.
    std::optional<std::uint32_t> permissions;
    std::uint64_t size = 0;
    // For a symbolic link: whether its target is a folder.
    bool is_dir = false;
    bool is_symlink = false;

    bool operator==(const FileEntry&) const = default;
};

// What is remembered of a remote file to notice that someone else changed
// it: equal when the sizes are equal and so are the times, two absent times
// counting as equal and an absent one never equal to a present one.
struct FileStamp {
    std::optional<std::uint32_t> mtime;
    std::uint64_t size = 0;  // 0 when the server sends none

    bool operator==(const FileStamp&) const = default;
};

inline constexpr std::uint32_t MODE_TYPE_MASK = 0xF000;
inline constexpr std::uint32_t MODE_TYPE_DIR = 0x4000;
inline constexpr std::uint32_t MODE_TYPE_SYMLINK = 0xA000;
inline constexpr std::uint32_t MODE_TYPE_REGULAR = 0x8000;

// Without a mode an entry is neither a folder nor a link.
constexpr bool mode_is_dir(std::optional<std::uint32_t> mode) {
    return mode && (*mode & MODE_TYPE_MASK) == MODE_TYPE_DIR;
}
constexpr bool mode_is_symlink(std::optional<std::uint32_t> mode) {
    return mode && (*mode & MODE_TYPE_MASK) == MODE_TYPE_SYMLINK;
}

}  // namespace skelvane::sftp
