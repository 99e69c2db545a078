/*
 * Creates and deletes staging folders and tells by size and modification time whether a local copy
 * can be reused.
 */
#include "sftp/staging.hpp"

#include "i18n/i18n.hpp"
#include "platform/transfer_files.hpp"
#include "platform/work_folder.hpp"

namespace skelvane::files {

StagingGuard::~StagingGuard() {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

Status create_staging_folder(const std::filesystem::path& folder) {
    auto work = platform::local_work_dir();
    if (!work) return std::unexpected(std::move(work.error()));
    // The folder must lie directly in the work folder; one nested deeper is refused too.
    if (folder.parent_path() != *work)
        return fail(i18n::tr("рабочий каталог {path} не принадлежит программе", {{"path", folder.parent_path().string()}}));
    return platform::create_new_private_folder(folder);
}

std::optional<LocalStamp> local_stamp(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
    LocalStamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    stamp.mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

bool copy_is_current(const CopyCacheEntry& copy, const sftp::FileStamp& remote) {
    // A copy without a stamp is never current; without that test, a missing file would compare
    // equal to it, both being empty.
    return copy.stamp == remote && copy.local_stamp && local_stamp(copy.local_path) == copy.local_stamp;
}

}  // namespace skelvane::files
