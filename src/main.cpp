#include <imgui.h>

#include "core/log.hpp"
#include "i18n/language_choice.hpp"
#include "platform/locale.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/images/app_icon.hpp"
#include "ui/platform/event_loop.hpp"
#include "ui/platform/window_system.hpp"
#include "ui/style/apply_theme.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"

namespace {

// Until the application shell draws the windows: an empty frame in the
// default theme.
void draw_empty_frame() {
    skelvane::ui::refresh_theme(*ImGui::GetCurrentContext(), "", 1.0f);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, skelvane::ui::im_vec4(skelvane::ui::ui_palette().panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

}  // namespace

int main() {
    using namespace skelvane;
    log::init_from_environment();

    const i18n::Language language = i18n::language_from_locale(platform::system_locale());
    i18n::set_current_language(language);
    ui::FontLibrary fonts;
    if (auto ok = ui::setup_fonts(fonts, language); !ok) {
        log::app()->error("{}", ok.error().render());
        return 1;
    }
    auto windows = ui::WindowSystem::create(fonts);
    if (!windows) {
        log::app()->error("{}", windows.error().render());
        return 1;
    }
    ui::UniqueSurface icon = ui::app_icon_surface();
    auto main_window = (*windows)->open_window(
        {.title = "Skelvane", .width = 1200, .height = 760, .min_width = 640, .min_height = 420, .icon = icon.get()});
    if (!main_window) {
        log::app()->error("{}", main_window.error().render());
        return 1;
    }
    ui::run_event_loop(**windows, {.draw = [](ui::NativeWindow&) { draw_empty_frame(); }});
    return 0;
}
