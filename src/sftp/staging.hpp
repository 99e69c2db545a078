#pragma once
// Local copies of remote entries for the clipboard, for dragging out and for
// a copy into another window: the staging folders that hold them and the
// records the transfer tasks report them with.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::files {

// Names a staging folder; when its last holder lets it go, the folder is
// deleted with everything in it (failures ignored).
struct StagingGuard {
    explicit StagingGuard(std::filesystem::path folder) : folder(std::move(folder)) {}
    ~StagingGuard();
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;

    std::filesystem::path folder;
};

// What a local copy was like when it was made: a copy changed since (the
// user edited it) no longer stands for the remote file.
struct LocalStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool operator==(const LocalStamp&) const = default;
};
// Of a regular file (a link is not followed); absent for anything else.
std::optional<LocalStamp> local_stamp(const std::filesystem::path& path);

// One local copy made for dragging out; the stamps (for files only) are the
// remote file's and the copy's own when the copy was made.
struct DragCopy {
    std::string remote_path;
    std::filesystem::path local_path;
    std::optional<sftp::FileStamp> stamp;
    std::optional<LocalStamp> local_stamp;
};

// An earlier local copy of a remote file, reused while neither the remote
// file nor the copy has changed.
struct CopyCacheEntry {
    std::filesystem::path local_path;
    sftp::FileStamp stamp;
    std::optional<LocalStamp> local_stamp;
};

// The copy still stands for a remote file that now has `remote`: made from
// it, and a regular file unchanged since.
bool copy_is_current(const CopyCacheEntry& copy, const sftp::FileStamp& remote);

// Creates a staging folder (from sftp::staging_dir): only inside the private
// work folder, and only a new one. The system's error text otherwise.
Status create_staging_folder(const std::filesystem::path& folder);

}  // namespace skelvane::files
