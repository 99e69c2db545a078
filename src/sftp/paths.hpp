#pragma once
// Remote path text helpers, and the local name a remote name is saved under.
#include <string>
#include <string_view>

namespace skelvane::sftp {

// A name that begins with "/" is returned as it is; an empty folder or "."
// gives the name alone; otherwise folder and name with one "/" between.
std::string join_remote_path(std::string_view folder, std::string_view name);

// Trailing "/" removed; then the text before the last "/": "." without one,
// "/" when only the leading one is left.
std::string remote_parent(std::string_view path);

// A remote name made safe as one local file name: '"' * : < > ? \ | "/",
// NUL and the other control characters (below 32 and 127 to 159) become
// "_"; trailing dots and blanks are cut; an empty result becomes "_". The
// result is never "." or ".." and never holds a "/", so joined to a folder it
// names a direct child of that folder.
std::string sanitize_local_name(std::string_view name);

}  // namespace skelvane::sftp
