#pragma once
// POSIX single-quote quoting: every path or name that goes into a command
// line run on the server goes through here.
#include <string>
#include <string_view>

namespace skelvane {

// The text between single quotes, each single quote inside written as '\''.
// The shell sees exactly `text`, whatever it holds.
std::string shell_quote(std::string_view text);

// A remote path quoted as one argument that no tool reads as an option (a
// name such as "-rf") or as its standard input ("-"): a relative path gets
// "./" in front.
std::string shell_quote_path(std::string_view path);

}  // namespace skelvane
