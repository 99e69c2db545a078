#pragma once
// Local files as transfers read and write them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "platform/files.hpp"

namespace skelvane::platform {

// One open local file. Errors are the system's own text, without context.
class LocalFile {
public:
    // A regular file for reading.
    static Result<LocalFile> open_for_reading(const std::filesystem::path& path);
    // A new file that must not exist yet (never follows a link there), mode
    // 0666 before the umask.
    static Result<LocalFile> create_new(const std::filesystem::path& path);

    // At most buffer.size() bytes; 0 at the end.
    Result<std::size_t> read(std::span<char> buffer);
    Status write_all(std::string_view bytes);
    // Flushes the content to the disk.
    Status sync();

private:
    explicit LocalFile(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// Which file a path names, following links: two paths with the same
// identity are the same folder.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
Result<FileIdentity> file_identity(const std::filesystem::path& path);

// A new folder that must not exist yet, mode 0700.
Status create_new_private_folder(const std::filesystem::path& path);

}  // namespace skelvane::platform
