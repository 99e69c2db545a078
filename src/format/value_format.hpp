#pragma once
// How the interface writes the raw values of files: sizes, modification
// times and mode bits. Pure, never failing, callable from any thread; every
// size in the program reads the same way through format_size.
#include <cstdint>
#include <optional>
#include <string>

namespace skelvane::format {

// "1023 Б", "1.0 КБ", "1.5 МБ" ... "16777216.0 ТБ", the unit translated. One
// digit after a '.', ties to even (1280 gives 1.2 КБ); the unit is chosen
// before rounding, so 1048575 gives 1024.0 КБ.
std::string format_size(std::uint64_t bytes);

// "%Y-%m-%d %H:%M" in the machine's local time zone; empty when absent.
std::string format_mtime(std::optional<std::uint32_t> seconds_since_epoch);

// The ten characters of ls -l without the set-id and sticky letters:
// "drwxr-xr-x", "lrwxrwxrwx", "-rw-r--r--".
std::string format_permissions(std::uint32_t mode);

}  // namespace skelvane::format
