/*
 * Finds the user's home and configuration folders, from the environment first and, for the home,
 * from the account database after that. An empty variable counts as unset. Without a home from
 * either source the result is nullopt, unless XDG_CONFIG_HOME alone settles the configuration
 * folder.
 */
#include "platform/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace skelvane::platform {
namespace {

std::optional<std::filesystem::path> account_home() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the record did not fit: a buffer of 1024 bytes grows to 2048, then 4096, until
    // it does.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home);
    return account_home();
}

std::optional<std::filesystem::path> config_home() {
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / ".config";
}

}  // namespace skelvane::platform
