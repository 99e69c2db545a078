#pragma once
// What a watcher of one external edit is started with. The interface keeps
// the same shared records, so it can stop the watcher and redirect its
// uploads when the remote file is moved or renamed.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "editor/limits.hpp"

namespace skelvane::editor {

// A remote path that one thread may change while another reads it.
class SharedPath {
public:
    explicit SharedPath(std::string path) : path_(std::move(path)) {}
    std::string get() const {
        std::lock_guard lock(mutex_);
        return path_;
    }
    void set(std::string path) {
        std::lock_guard lock(mutex_);
        path_ = std::move(path);
    }

private:
    mutable std::mutex mutex_;
    std::string path_;
};

struct ExternalEditJob {
    std::uint64_t id = 0;
    // Where the remote file is now, read again before every upload.
    std::shared_ptr<SharedPath> remote_path;
    // The edit's own folder; the copy inside it is named after the file.
    std::filesystem::path folder;
    // The external editor setting; blank means the default program.
    std::string command;
    // Set by the interface: the watcher ends before its next poll.
    std::shared_ptr<std::atomic<bool>> stop;
};

// The folder of edit `edit_id` of session `session_id` inside the work folder.
inline std::filesystem::path edit_folder(const std::filesystem::path& work_dir, std::uint64_t session_id,
                                         std::uint64_t edit_id) {
    return work_dir / ("s" + std::to_string(session_id) + "-" + std::to_string(edit_id));
}

// Whether `path` is `moved` or lies below it; then `path` as it is after the
// move to `to`.
bool moved_along(std::string_view path, std::string_view moved, std::string_view to, std::string& out);

}  // namespace skelvane::editor
