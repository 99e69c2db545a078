#pragma once
// The one-line shell commands the file browser runs on the server for an
// entry: compress, extract, folder size and SHA-256. Every path is quoted
// for a POSIX shell and none can pass for an option of its tool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace skelvane::sftp {

// The extract tool of an archive name ("tar -xzf", "tar -xjf", "tar -xJf",
// "tar -xf" or "unzip -o"), by its lower-cased suffix; none for any other.
std::optional<std::string_view> archive_extract_command(std::string_view name);

// The size text of a folder is the first field of the output.
std::string folder_size_command(std::string_view path);
// The file's content goes to standard input; the digest is the first field.
std::string sha256_command(std::string_view path);
// "{name}.tar.gz" next to the entry, its members named from the entry's name.
std::string compress_command(std::string_view path);
// Unpacked into the archive's own folder; none without an extract tool.
std::optional<std::string> extract_command(std::string_view path);

// What of a successful command's trimmed output is its result.
enum class CommandOutput : std::uint8_t {
    Text,        // all of it
    FirstField,  // up to the first white space; there must be one
    Sha256,      // the first field, which must be 64 hexadecimal digits
};
Result<std::string> command_result(CommandOutput form, std::string_view output);

}  // namespace skelvane::sftp
