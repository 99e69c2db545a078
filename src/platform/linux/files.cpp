/*
 * Reads, appends to and replaces files through the system's own calls and returns failures as
 * values with the system's text. write_atomic fills a temporary file beside the target and renames
 * it into place, so readers find either the old content or the new. read_file stops at a size
 * limit and wipes the buffers it gives up. ensure_private_folder and write_private_file create
 * folders and files that only the current user may open.
 */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "i18n/i18n.hpp"
#include "platform/files.hpp"
#include "platform/random.hpp"

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;

std::string system_text(int code) { return std::system_category().message(code); }

std::unexpected<Error> system_failure(int code) { return std::unexpected(Error(system_text(code))); }

// write may take fewer bytes than offered, so the loop goes on with the rest, and a call
// interrupted by a signal is repeated.
Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_failure(errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// explicit_bzero is used because the compiler may drop an ordinary memset on memory that is not
// read again. It must run before clear, which sets the size to 0.
void wipe(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// The folder and every missing one above it; the system's error otherwise.
Status create_folders(const fs::path& folder) {
    // The parent of a plain file name is empty and means the current folder, so there is nothing
    // to create.
    if (folder.empty()) return {};
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    return {};
}

// Whether text appended to the open file must start with a line feed. When
// the last byte cannot be read, a line feed is written: an empty line is
// harmless, a line glued to the previous one would damage it.
bool needs_line_feed(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return true;
    if (info.st_size <= 0) return false;
    char last = 0;
    // Reading needs a descriptor open for reading as well as writing; pread leaves the file
    // position alone.
    if (::pread(fd, &last, 1, info.st_size - 1) != 1) return true;
    return last != '\n';
}

// Makes a rename durable; the file is already in place, so a failure here is
// not reported.
void sync_folder(const fs::path& folder) {
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace

// Closes the descriptor held so far and takes over `fd`; a negative number means that none is
// held.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Result<UniqueFd> duplicate_fd(int fd) {
    // The copy is closed on exec from the start, whereas dup would clear that flag and leave a
    // moment in which a child could inherit it.
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return system_failure(errno);
    return copy;
}

// Returns the whole content or an error, never a part. A missing file has its own kind, so callers
// can tell it from one that could not be read.
std::expected<std::string, ReadError> read_file(const fs::path& path, std::size_t limit) {
    auto failed = [](ReadError::Kind kind, int code) { return std::unexpected(ReadError{kind, system_text(code)}); };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return failed(errno == ENOENT ? ReadError::Kind::Missing : ReadError::Kind::Failed, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failed(ReadError::Kind::Failed, errno);
    auto too_large = [limit] {
        return std::unexpected(
            ReadError{ReadError::Kind::TooLarge, "the file is larger than " + std::to_string(limit) + " bytes"});
    };
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) return failed(ReadError::Kind::Failed, EISDIR);
    // Saves reading a file that is plainly too large. The size is only a hint, as files under
    // /proc report 0, so the loop checks again.
    if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) > limit) return too_large();

    // Read straight into the text, one byte beyond the limit so that a file
    // that grew is noticed; a larger buffer is made by copying and wiping.
    std::string text(std::min(limit, static_cast<std::size_t>(std::max<off_t>(info.st_size, 0))) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // With a limit of 100 and a size of 40 the buffer has 41 bytes, and the spare byte lets
        // read report the end without growing. If the file grew, the next buffer has min(101,
        // 4096) = 101 bytes; once that is full, the limit is exceeded.
        if (filled == text.size()) {
            if (filled > limit) {
                wipe(text);
                return too_large();
            }
            std::string larger(std::min(limit + 1, std::max<std::size_t>(text.size() * 2, 4096)), '\0');
            std::copy_n(text.data(), filled, larger.data());
            wipe(text);
            text = std::move(larger);
        }
        ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before the wipe, since later calls may change errno.
            int code = errno;
            wipe(text);
            return failed(ReadError::Kind::Failed, code);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > limit) {
        wipe(text);
        return too_large();
    }
    text.resize(filled);
    return text;
}

Status append_line(const fs::path& path, std::string_view line) {
    if (auto created = create_folders(path.parent_path()); !created) return created;
    // O_APPEND puts each write at the current end, even if another program has added to the file
    // meanwhile. Read access is there for needs_line_feed.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd) {
        return std::unexpected(
            Error(system_text(errno)).context(i18n::tr("не удалось открыть {path}", {{"path", path.string()}})));
    }
    // Joined into one string so that the line and its line feeds go to write_all together, not as
    // separate writes.
    std::string text;
    if (needs_line_feed(fd.get())) text += '\n';
    text.append(line).append("\n");
    return write_all(fd.get(), text);
}

Status write_atomic(const fs::path& path, std::string_view bytes) {
    // A bare root ("/") or an empty path has no parent; a plain file name has
    // the current directory as its parent.
    if (!path.has_relative_path()) return fail(i18n::tr("у пути нет родительского каталога"));
    fs::path folder = path.parent_path();
    if (auto created = create_folders(folder); !created)
        return std::unexpected(
            std::move(created.error()).context(i18n::tr("не удалось создать {path}", {{"path", folder.string()}})));

    // "dir/" has an empty file name and "dir/.." ends in a folder; neither names a file to write.
    fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return fail(i18n::tr("пустое имя файла"));

    // In the target's own folder, because rename cannot cross file systems. The random part
    // together with O_EXCL keeps two writers from sharing one temporary file.
    fs::path temporary = folder / ("." + name.string() + "." + random_uuid().to_hex() + ".tmp");
    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file) {
        return std::unexpected(
            Error(system_text(errno)).context(i18n::tr("не удалось создать {path}", {{"path", temporary.string()}})));
    }
    if (auto written = write_all(file.get(), bytes); !written) return written;
    // The content must reach the disk before the rename does; otherwise a crash could leave the
    // new name on an empty or partial file.
    if (::fsync(file.get()) != 0) return system_failure(errno);
    file.reset();

    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept because removing the temporary file may change errno.
        int code = errno;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(i18n::tr("не удалось записать {path}: {e}", {{"path", path.string()}, {"e", system_text(code)}}));
    }
    sync_folder(folder);
    return {};
}

std::optional<FileStamp> file_stamp(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. Times in this form
    // can be compared directly.
    return FileStamp{static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0))};
}

Status ensure_private_folder(const fs::path& folder) {
    // Missing parents are made first, each with mode 0700. For /a/b/c with only /a present, the
    // call for /a/b creates it and then c follows. The root is its own parent, which ends the
    // recursion.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        struct stat parent {};
        if (::lstat(folder.parent_path().c_str(), &parent) != 0)
            if (auto made = ensure_private_folder(folder.parent_path()); !made) return made;
    }
    // Creating first and looking afterwards leaves no gap in which another program could put
    // something at this path unnoticed.
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    const int code = errno;
    struct stat info {};
    if (code != EEXIST || ::lstat(folder.c_str(), &info) != 0) return system_failure(code);
    // lstat does not follow links, so a link to a folder is refused here, as is a folder that
    // belongs to another user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return system_failure(EEXIST);
    return {};
}

Status write_private_file(const fs::path& path, std::string_view bytes) {
    // O_NOFOLLOW makes the open fail when the path itself is a link, so the bytes cannot land in
    // the file it points to.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return system_failure(errno);
    // A file that was there before keeps its mode through O_CREAT.
    if (::fchmod(fd.get(), 0600) != 0) return system_failure(errno);
    // Written only now, after the mode has been narrowed.
    return write_all(fd.get(), bytes);
}

// For cleaning up, where a failure changes nothing for the caller; a path that does not exist is
// no error either.
void remove_tree_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace skelvane::platform
