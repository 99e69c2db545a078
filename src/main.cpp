// Skelvane: the program's entry. It takes no command-line arguments.
#include <chrono>
#include <cstdio>

#include "core/log.hpp"
#include "i18n/i18n.hpp"
#include "platform/file_clipboard.hpp"
#include "ui/app/app.hpp"
#include "ui/app/early_start.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/images/app_icon.hpp"
#include "ui/platform/event_loop.hpp"
#include "ui/platform/window_system.hpp"

namespace {

int fail_to_start(const skelvane::Error& error) {
    std::fprintf(stderr, "Skelvane: %s\n", error.render().c_str());
    return 1;
}

}  // namespace

int main() {
    using namespace skelvane;
    const auto started = std::chrono::steady_clock::now();
    log::init_from_environment();
    // Before the window system: the clipboard's file owner is a second
    // thread of the same client library.
    platform::prepare_file_clipboard();

    // The windows' contexts share one font atlas; the fonts of the interface
    // language are baked into it while the window system starts.
    ui::FontLibrary fonts;
    ui::app::EarlyStart early(fonts);
    auto windows = ui::WindowSystem::create(fonts);
    early.wait_fonts();
    if (!windows) return fail_to_start(std::move(windows.error()).context("no display to open a window on"));
    ui::UniqueSurface icon = ui::app_icon_surface();
    auto root = (*windows)->open_window(ui::app::window_builder("Skelvane", icon.get()));
    if (!root) return fail_to_start(root.error());

    auto app = ui::app::App::create(**windows, fonts, **root, started);
    if (!app) return fail_to_start(app.error());
    ui::run_event_loop(**windows, (*app)->handlers());
    app->reset();
    return 0;
}
