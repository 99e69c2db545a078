#pragma once
// Start-up work that needs no window, begun before the window system so that
// both run at once: baking the fonts of the interface language the settings
// will choose. Start-up then finds them built.
//
// (The credential store's probe stays in start-up's own order: run beside
// the window system's start, GLib's D-Bus autolaunch on the same X display
// stalls until the probe's deadline.)
#include <filesystem>
#include <string_view>
#include <thread>

#include "i18n/i18n.hpp"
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
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    void wait_fonts();

private:
    std::jthread fonts_;
};

}  // namespace skelvane::ui::app
