#pragma once
// Local files: the one descriptor wrapper, whole-file reads with a size
// limit, appends and atomic replacement. Every module that reads or writes a
// local file (configuration, key files, known_hosts) goes through here.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.hpp"

namespace skelvane::platform {

// Owns one open file descriptor and closes it once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A close-on-exec duplicate of `fd`, which stays open.
Result<UniqueFd> duplicate_fd(int fd);

struct ReadError {
    enum class Kind {
        Missing,   // the file, or a folder on its path, does not exist
        TooLarge,  // more than the limit
        Failed,    // any other failure
    };
    Kind kind = Kind::Failed;
    std::string text;  // the system's description
};

// The whole file, at most `limit` bytes. The buffers a failed or oversized
// read leaves behind are wiped, so key files may be read with it too.
std::expected<std::string, ReadError> read_file(const std::filesystem::path& path, std::size_t limit);

// Appends `line` and a line feed, and first a line feed when the file does
// not end with one, creating the file (mode 0666 before the umask) and its
// folders when missing. Failing to open it: "не удалось открыть {path}";
// other failures are the system's own text.
Status append_line(const std::filesystem::path& path, std::string_view line);

// Replaces `path` with `bytes` through ".{name}.{32 hex}.tmp" in the same
// folder: written, flushed to disk, then renamed over the target, and the
// rename flushed too. The folder is created when missing. The old file stays
// intact on any failure.
Status write_atomic(const std::filesystem::path& path, std::string_view bytes);

// What a local file's metadata says of it, to notice that a program saved
// it: the modification time in nanoseconds and the size in bytes.
struct FileStamp {
    std::int64_t mtime_ns = 0;
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `path` names (links followed); nothing when its
// metadata cannot be read (it was deleted, or is being replaced).
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// A folder only this user may enter (mode 0700), with its missing parents;
// an existing folder is accepted only when it is ours and no link.
Status ensure_private_folder(const std::filesystem::path& folder);

// Writes `bytes` to `path`, readable and writable by this user only (0600),
// replacing the content of a file of ours already there. A link in the
// file's place is refused, never followed.
Status write_private_file(const std::filesystem::path& path, std::string_view bytes);

// Deletes a folder with everything in it; every failure is ignored.
void remove_tree_quietly(const std::filesystem::path& path);

}  // namespace skelvane::platform
