#include "config/config_dir.hpp"

#include <cstdlib>

#include "i18n/i18n.hpp"
#include "platform/user_folders.hpp"

namespace skelvane::config {

Result<std::filesystem::path> config_dir() {
    auto base = platform::config_home();
    if (!base) return fail(i18n::tr("не удалось определить каталог конфигурации"));
    return *base / "Skelvane";
}

ConfigFolder choose_config_folder() {
    if (const char* chosen = std::getenv("SKELVANE_CONFIG_DIR")) return {std::filesystem::path(chosen), std::nullopt};
    auto folder = config_dir();
    if (folder) return {*folder, std::nullopt};
    return {std::filesystem::path("Skelvane-config"),
            i18n::tr("{e}; настройки будут храниться в текущем каталоге", {{"e", folder.error().render()}})};
}

}  // namespace skelvane::config
