/*
 * Builds the interface fonts on a thread of its own: the thread peeks at the settings for the
 * language and sets up the font library, and wait_fonts() joins it before the library is used
 * elsewhere.
 */
#include "ui/app/early_start.hpp"

#include "config/config_dir.hpp"
#include "config/config_files.hpp"
#include "i18n/language_choice.hpp"
#include "platform/files.hpp"
#include "platform/locale.hpp"

namespace skelvane::ui::app {

i18n::Language peek_start_language(const std::filesystem::path& config_folder, std::string_view locale) {
    std::string setting = "auto";
    if (auto text = platform::read_file(config_folder / config::SETTINGS_FILE, 1 << 20))
        if (auto settings = config::parse_settings(*text)) setting = config::sanitize_settings(*settings).language;
    return i18n::effective_language(setting, locale);
}

EarlyStart::EarlyStart(FontLibrary& fonts)
    : fonts_([&fonts] {
          const i18n::Language language =
              peek_start_language(config::choose_config_folder().path, platform::system_locale());
          // A failure here is met again, and reported, by start-up itself.
          static_cast<void>(fonts.setup(language));
      }) {}

// A second call finds the thread already joined and returns at once, since joining a thread twice
// throws.
void EarlyStart::wait_fonts() {
    if (fonts_.joinable()) fonts_.join();
}

}  // namespace skelvane::ui::app
