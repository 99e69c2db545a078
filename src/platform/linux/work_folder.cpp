/*
 * Keeps one private working folder for the process, made by the first local_work_dir call and
 * remembered under a mutex. Each call checks the folder again before handing out its path, and
 * remove_local_work_dir deletes it only after the same check. Once it is removed, the next
 * local_work_dir call makes a new one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "i18n/i18n.hpp"
#include "platform/work_folder.hpp"

namespace skelvane::platform {
namespace {

std::mutex work_dir_mutex;
std::optional<std::filesystem::path> work_dir;

std::unexpected<Error> not_ours(const std::filesystem::path& path) {
    return fail(i18n::tr("рабочий каталог {path} не принадлежит программе", {{"path", path.string()}}));
}

}  // namespace

std::filesystem::path temporary_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as its meaning would change with the current directory.
    if (tmpdir && tmpdir[0] == '/') return tmpdir;
    return "/tmp";
}

Result<std::filesystem::path> make_private_folder(const std::filesystem::path& base, std::string_view prefix) {
    // mkdtemp writes the chosen name over the six X's in place and creates the folder with mode
    // 0700.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        return fail(i18n::tr("не удалось создать рабочий каталог в {path}: {e}",
                             {{"path", base.string()}, {"e", std::strerror(errno)}}));
    }
    return std::filesystem::path(pattern);
}

Status check_private_folder(const std::filesystem::path& path) {
    // lstat looks at a link itself, so a link to a folder fails S_ISDIR. The mask 077 covers group
    // and others: mode 0750 leaves 050 and is refused.
    struct stat info {};
    // A link, another owner or access for anyone else: not the folder we made.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return not_ours(path);
    return {};
}

Result<std::filesystem::path> local_work_dir() {
    std::lock_guard lock(work_dir_mutex);
    if (!work_dir) {
        auto made = make_private_folder(temporary_folder(), "Skelvane-" + std::to_string(::getpid()) + "-");
        if (!made) return made;
        work_dir = std::move(*made);
    }
    if (auto ours = check_private_folder(*work_dir); !ours) return std::unexpected(std::move(ours.error()));
    return *work_dir;
}

void remove_local_work_dir() {
    std::lock_guard lock(work_dir_mutex);
    if (!work_dir) return;
    // Only a folder we still own is emptied: a folder put in its place by
    // someone else is left alone.
    if (check_private_folder(*work_dir)) {
        // The error_code overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(*work_dir, ignored);
    }
    // Forgotten even when the folder was left in place, so a later local_work_dir starts with a
    // new one.
    work_dir.reset();
}

}  // namespace skelvane::platform
