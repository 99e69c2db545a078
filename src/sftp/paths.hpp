#pragma once
// Remote path text helpers, and the local name a remote name is saved under.
#include <cstddef>
#include <set>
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

// The longest file name, in bytes, that the local and remote file systems
// take.
inline constexpr std::size_t kMaxNameBytes = 255;

// The local names of remote entries that land side by side in one local
// folder: each its sanitized name, and a name already given out numbered
// instead ("a_b (2).txt", "a_b (3).txt", ...), so that no entry replaces
// another. A numbered name is cut short before its number where it would
// pass kMaxNameBytes.
class LocalNames {
public:
    std::string take(std::string_view remote_name);

private:
    std::set<std::string> used_;
};

// A temporary file's name beside the file `name`: `lead`, the name and
// `suffix`; where that would pass kMaxNameBytes, a hidden name instead: "."
// and as much of the name as leaves room for `suffix`, cut between
// characters. A name longer than kMaxNameBytes itself keeps the long form.
std::string temporary_sibling_name(std::string_view lead, std::string_view name, std::string_view suffix);

// The file a download of `name` is received into: "name.part", or for a
// later attempt (the name was taken) "name.1.part", "name.2.part", ...
std::string partial_name(std::string_view name, int attempt);

}  // namespace skelvane::sftp
