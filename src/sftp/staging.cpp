#include "sftp/staging.hpp"

#include "i18n/i18n.hpp"
#include "platform/transfer_files.hpp"
#include "platform/work_folder.hpp"

namespace skelvane::files {

StagingGuard::~StagingGuard() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::optional<LocalStamp> local_stamp(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return LocalStamp{size, mtime};
}

Status create_staging_folder(const std::filesystem::path& folder) {
    auto work = platform::local_work_dir();
    if (!work) return std::unexpected(std::move(work.error()));
    if (folder.parent_path() != *work)
        return fail(i18n::tr("рабочий каталог {path} не принадлежит программе", {{"path", folder.parent_path().string()}}));
    return platform::create_new_private_folder(folder);
}

}  // namespace skelvane::files
