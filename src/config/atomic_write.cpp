#include "config/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/uuid.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::config {
namespace {

namespace fs = std::filesystem;

Error system_error(int code) { return Error(std::system_category().message(code)); }

// Closes the descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Makes the rename itself durable; the file is already in place, so a
// failure here is not reported.
void sync_folder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

Status write_atomic(const fs::path& path, std::string_view bytes) {
    // A bare root ("/") or an empty path has no parent; a plain file name has
    // the current directory as its parent.
    if (!path.has_relative_path()) return fail(i18n::tr("у пути нет родительского каталога"));
    fs::path folder = path.parent_path();

    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            return std::unexpected(
                Error(ec.message()).context(i18n::tr("не удалось создать {path}", {{"path", folder.string()}})));
        }
    }

    fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return fail(i18n::tr("пустое имя файла"));

    fs::path temporary = folder / ("." + name.string() + "." + Uuid::random().to_hex() + ".tmp");
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return std::unexpected(
            system_error(errno).context(i18n::tr("не удалось создать {path}", {{"path", temporary.string()}})));
    }
    if (auto written = write_all(file.get(), bytes); !written) return written;
    if (::fsync(file.get()) != 0) return std::unexpected(system_error(errno));
    file.close();

    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(i18n::tr("не удалось записать {path}: {e}",
                             {{"path", path.string()}, {"e", std::system_category().message(code)}}));
    }
    sync_folder(folder);
    return {};
}

}  // namespace skelvane::config
