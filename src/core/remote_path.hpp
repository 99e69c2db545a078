#pragma once
// Text of paths on the server, always "/"-separated whatever the local
// system uses.
#include <string_view>

namespace skelvane {

// The last component of a remote path, trailing "/" ignored: the whole text
// without a "/", empty for "/".
std::string_view remote_file_name(std::string_view path);

}  // namespace skelvane
