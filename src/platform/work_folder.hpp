#pragma once
// The program's private local work folder: local copies of remote files (for
// external editing, dragging out, the clipboard and copies between windows)
// live inside it, and it is deleted with everything in it when the program
// ends.
//
// It sits in the shared temporary folder, so its name must not be
// predictable: it is made exclusively, with a random part, readable by its
// owner alone, and a folder that is not ours is never used.
#include <filesystem>
#include <string_view>

#include "core/error.hpp"

namespace skelvane::platform {

// TMPDIR when it names an absolute path, else /tmp.
std::filesystem::path temporary_folder();

// A new folder `base`/`prefix`XXXXXX (six random characters), made
// exclusively with mode 0700.
Result<std::filesystem::path> make_private_folder(const std::filesystem::path& base, std::string_view prefix);

// Succeeds when `path` is a real folder (not a link) owned by this user that
// no one else may enter or change.
Status check_private_folder(const std::filesystem::path& path);

// This process's folder "Skelvane-{pid}-XXXXXX" in temporary_folder(), made
// at the first call; every call checks that it is still ours.
Result<std::filesystem::path> local_work_dir();

// Deletes the folder of local_work_dir() with its contents when it was made;
// every error is ignored. A later local_work_dir() makes a new one.
void remove_local_work_dir();

}  // namespace skelvane::platform
