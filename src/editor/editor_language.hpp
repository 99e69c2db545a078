#pragma once
// Which grammar colours a remote file.
#include <string>
#include <string_view>

namespace skelvane::editor {

// The highlighting key of a file name, matched lower-cased by the Unicode
// rules: "Makefile" and "Dockerfile" by name; else the extension after the
// last "." ("yml" gives "yaml"; cfg, ini, env, conf and service give "ini");
// no extension (none, a leading dot only, or a trailing dot) gives "sh".
std::string editor_language(std::string_view file_name);

}  // namespace skelvane::editor
