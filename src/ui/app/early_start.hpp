#pragma once
// Start-up work that needs no window, begun before the window system so that
// both run at once: baking the fonts of the interface language the settings
// will choose, and probing the credential store. Start-up then finds the
// fonts built and takes the store when its turn in the fixed order comes.
#include <filesystem>
#include <future>
#include <string_view>
#include <thread>

#include "i18n/i18n.hpp"
#include "secrets/store_choice.hpp"
#include "ui/fonts/font_library.hpp"

namespace skelvane::ui::app {

// The language start-up will choose for the settings file in the folder,
// found without touching the file: one that does not read or parse counts
// as the defaults ("auto": the locale's language).
i18n::Language peek_start_language(const std::filesystem::path& config_folder, std::string_view locale);

class EarlyStart {
public:
    // `fonts` is not touched by anyone else until wait_fonts() returns.
    explicit EarlyStart(FontLibrary& fonts);
    ~EarlyStart();
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    void wait_fonts();
    // Once: the store the probe chose.
    secrets::ChosenStore take_secret_store();

private:
    std::jthread fonts_;
    std::future<secrets::ChosenStore> secrets_;
};

}  // namespace skelvane::ui::app
