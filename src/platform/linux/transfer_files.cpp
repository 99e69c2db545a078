/*
 * Wraps the system calls for local files so that a failure comes back as a value carrying the
 * system's text for errno. The two factories open a descriptor and move it into a LocalFile, whose
 * read, write_all and sync then work on it. Reads and writes that a signal interrupts are started
 * again.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/transfer_files.hpp"

namespace skelvane::platform {
namespace {

std::unexpected<Error> system_failure(int code) { return fail(std::system_category().message(code)); }

}  // namespace

Result<LocalFile> LocalFile::open_for_reading(const std::filesystem::path& path) {
    // Until fstat has told what the path is, O_NONBLOCK keeps the open from hanging on a FIFO
    // without a writer, and O_NOCTTY keeps a terminal from becoming ours.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return system_failure(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return system_failure(errno);
    if (!S_ISREG(info.st_mode)) return system_failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    // Regular files never block; reads may.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return LocalFile(std::move(fd));
}

Result<LocalFile> LocalFile::create_new(const std::filesystem::path& path) {
    // O_EXCL makes an existing name fail with EEXIST, so no file is ever overwritten here.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd) return system_failure(errno);
    return LocalFile(std::move(fd));
}

// May return less than the buffer holds; zero for a buffer that is not empty means the end of the
// file.
Result<std::size_t> LocalFile::read(std::span<char> buffer) {
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return system_failure(errno);
    }
}

Status LocalFile::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_failure(errno);
        // Without progress the loop would never end, so a write of zero bytes counts as an I/O
        // error.
        if (n == 0) return system_failure(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status LocalFile::sync() {
    if (::fsync(fd_.get()) != 0) return system_failure(errno);
    return {};
}

// stat follows links, so two paths that lead to the same file give the same pair of device and
// inode.
Result<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return system_failure(errno);
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Status create_new_private_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0) return system_failure(errno);
    return {};
}

}  // namespace skelvane::platform
