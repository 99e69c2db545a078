#include "ui/app/window_ui.hpp"

#include <SDL_scancode.h>

#include <algorithm>
#include <cfloat>

#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "ui/app/tab_button.hpp"
#include "ui/app/window_colours.hpp"
#include "ui/home/home_screen.hpp"
#include "ui/images/app_icon.hpp"
#include "ui/style/im_color.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::app {
namespace {

using i18n::tr;

constexpr float BAR_MARGIN_X = 6.0f;
constexpr float BAR_MARGIN_Y = 7.0f;
constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

// Ctrl+Shift+key pressed in this frame; the key is then taken, so nothing
// drawn after sees it.
bool take_shortcut(SDL_Scancode key) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || !io.KeyShift || !ImGui::IsKeyPressed(key, false)) return false;
    // Pressed means held for no time yet: a moment later it is only held.
    io.KeysDownDuration[key] = FLT_MIN;
    return true;
}

// A panel of the window: a toolkit window at a fixed place.
class Panel {
public:
    Panel(const char* name, const ImRect& rect, Rgba fill, ImVec2 padding) {
        ImGui::SetNextWindowPos(rect.Min);
        ImGui::SetNextWindowSize(rect.GetSize());
        ImGui::PushStyleColor(ImGuiCol_WindowBg, im_vec4(fill));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::Begin(name, nullptr, PANEL_FLAGS);
    }
    ~Panel() {
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

// The right end of the title row: the settings button.
void settings_button(AppState& state, const AppWindow& window) {
    if (icon_button("⚙", tr("Настройки")).clicked) open_settings_dialog(state, window.number);
}

void draw_title_row(AppWindow& window, AppState& state, const ImRect& row) {
    const UiPalette p = ui_palette();
    constexpr float SETTINGS_SIDE = 30.0f;
    const float settings_left = row.Max.x - BAR_MARGIN_X - SETTINGS_SIDE;
    ImGui::SetCursorScreenPos(ImVec2(settings_left, row.GetCenter().y - SETTINGS_SIDE / 2));
    settings_button(state, window);

    float x = row.Min.x + BAR_MARGIN_X;
    constexpr float ICON = 26.0f;
    ImGui::SetCursorScreenPos(ImVec2(x, row.GetCenter().y - ICON / 2));
    app_icon_texture(ICON);
    x += ICON + ImGui::GetStyle().ItemSpacing.x;
    const FontSelection name_font = title_font(15.0f);
    const ImVec2 name_size = text_size(name_font, "Skelvane");
    draw_text(*ImGui::GetWindowDrawList(), name_font, ImVec2(x, row.GetCenter().y - name_size.y / 2), p.text,
              "Skelvane");
    x += name_size.x + 14.0f;

    ImGui::SetCursorScreenPos(ImVec2(x, row.Min.y));
    const std::string hosts_label = tr("🖧 Серверы");
    const TabResponse hosts = tab_button({.id = window_gui_id(window.number, "hosts-tab"),
                                          .label = hosts_label,
                                          .selected = !window.active_tab});
    if (hosts.clicked) window.active_tab.reset();
}

void draw_tab_bar(AppWindow& window, AppState& state, const ImRect& bar) {
    // The empty parts of the bar take presses, so that they do not reach
    // what lies beneath.
    const ImRect grown(bar.Min - ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y), bar.Max + ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
    ImGui::SetCursorScreenPos(grown.Min);
    ImGui::ItemAdd(grown, window_gui_id(window.number, "titlebar-background"));
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(grown, window_gui_id(window.number, "titlebar-background"), &hovered, &held,
                          ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    draw_title_row(window, state, bar);
}

void draw_home(AppWindow& window, AppState& state) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(32.0f, 0.0f));
    ImGui::BeginChild("home", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    const home::HomeActions actions = home::show_hosts_screen(
        {state.hosts, state.hosts_revision, &window.host_search, &window.quick_connect, &window.host_list_cache});
    ImGui::EndChild();
    ImGui::PopStyleVar();
    if (actions.import_ssh_config) import_ssh_hosts(state);
}

void draw_central_area(AppWindow& window, AppState& state) {
    // An active id that no tab has shows the home screen.
    window.active_tab.reset();
    draw_home(window, state);
}

}  // namespace

std::string tab_label(std::string_view title) {
    std::size_t characters = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
        if (characters == 25) cut = i;
        ++characters;
    }
    if (characters < 27) return std::string(title);
    return std::string(title.substr(0, cut)) + "…";
}

void handle_close_request(AppWindow& window, bool unfinished_work) {
    if (window.ask_close) return;
    if (unfinished_work && !window.close_confirmed) {
        window.ask_close = true;
        return;
    }
    window.closed = true;
}

void show_window(AppWindow& window, AppState& state, const WindowFrame& frame) {
    if (frame.os_close_requested || std::exchange(window.close_requested, false))
        handle_close_request(window, false);

    if (take_shortcut(SDL_SCANCODE_N)) {
        std::optional<ImVec2> position;
        if (frame.outer_position) position = *frame.outer_position + ImVec2(NEW_WINDOW_OFFSET, NEW_WINDOW_OFFSET);
        state.window_requests.emplace_back(requests::NewWindow{position});
    }

    const UiPalette p = ui_palette();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImRect screen(viewport->Pos, viewport->Pos + viewport->Size);
    const ImRect bar_rect(screen.Min, ImVec2(screen.Max.x, screen.Min.y + TAB_BAR_HEIGHT));
    {
        Panel bar("##tab-bar", bar_rect, tab_bar_fill(p), ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
        const ImRect row(bar_rect.Min + ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y), bar_rect.Max - ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
        draw_tab_bar(window, state, row);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(bar_rect.Min.x, bar_rect.Max.y - 0.5f),
                                            ImVec2(bar_rect.Max.x, bar_rect.Max.y - 0.5f), im_color(border_colour(p)));
    }
    {
        Panel central("##central", ImRect(ImVec2(screen.Min.x, bar_rect.Max.y), screen.Max), p.panel, ImVec2(0, 0));
        draw_central_area(window, state);
    }

    for (AppNotice& notice : std::exchange(state.notices, {})) notify(window.toasts, std::move(notice));
    show_toasts(window.toasts, {.window_number = window.number});
}

}  // namespace skelvane::ui::app
