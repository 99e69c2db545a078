#pragma once
// Starting local programs: an editor on a file, or the desktop's default
// program for it. Nothing runs through a shell; the program and each
// argument are passed as they are.
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace skelvane::platform {

struct ProgramCall {
    // A path, or a name looked up in PATH.
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const ProgramCall&) const = default;
};

// Starts the program with its standard streams on the null device and no
// other descriptor of ours; returns once it runs. A thread of its own waits
// for it to end, so it never lingers as a zombie. Fails with the system's
// reason when the program cannot be started.
Result<int> start_program(const ProgramCall& call);

// Opens the file with the program the desktop associates with its type
// (xdg-open).
Status open_with_default_program(const std::filesystem::path& file);

}  // namespace skelvane::platform
