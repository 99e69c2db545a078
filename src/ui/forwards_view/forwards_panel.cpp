#include "ui/forwards_view/forwards_panel.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "config/labels.hpp"
#include "format/value_format.hpp"
#include "forward/exposure.hpp"
#include "i18n/i18n.hpp"
#include "ui/forwards_view/forward_form.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::forwards_view {
namespace {

using i18n::tr;

// Wide enough for the form; long texts wrap inside it.
constexpr float PANEL_WIDTH = 400.0f;
constexpr float STOP_BUTTON = 30.0f;
constexpr double REPAINT_SECONDS = 0.5;

ImGuiID salted(std::string_view name, std::uint64_t session_id) {
    return ImHashData(&session_id, sizeof session_id, ImHashStr(name.data(), name.size()));
}

// Dot, description over state, ✖ at the right end; true when ✖ was clicked.
bool forward_row(const ForwardRow& row, const UiPalette& p) {
    const ForwardStatus status = forward_status(row, p);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float left = ImGui::GetCursorScreenPos().x;
    const float text_width = PANEL_WIDTH - 10.0f - STOP_BUTTON - 2.0f * spacing;
    ImGui::PushID(static_cast<int>(row.id));
    ImGui::BeginGroup();
    status_dot(status.colour);
    ImGui::SameLine();
    ImGui::BeginGroup();
    label(elide(monospace_font(), one_line(config::describe_forward(*row.spec)), text_width), monospace_font(),
          p.text);
    // An error reads in the danger colour; the other states are muted.
    wrapped_label(one_line(status.text), small_font(), row.error && !row.starting && !row.stats ? p.danger : p.text_muted,
                  text_width);
    if (auto warning = forward::exposure_warning(*row.spec)) wrapped_label(*warning, small_font(), p.warning, text_width);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(left + PANEL_WIDTH - STOP_BUTTON, ImGui::GetCursorScreenPos().y));
    const bool stop = icon_button("✖", tr("Остановить")).clicked;
    ImGui::EndGroup();
    ImGui::PopID();
    return stop;
}

}  // namespace

ForwardStatus forward_status(const ForwardRow& row, const UiPalette& p) {
    if (row.starting) return {tr("запуск…"), p.warning};
    if (row.stats) {
        const std::string active = std::to_string(row.stats->active.load(std::memory_order_relaxed));
        const std::string traffic = format::format_size(row.stats->bytes.load(std::memory_order_relaxed));
        return {tr("соединений: {active} · {traffic}", {{"active", active}, {"traffic", traffic}}), p.success};
    }
    return {row.error ? *row.error : std::string(), p.danger};
}

ForwardsPanelActions show_forwards_panel(const ForwardsPanel& panel) {
    const UiPalette p = ui_palette();
    ForwardsPanelActions actions;
    ImGui::BeginGroup();
    section_heading(tr("Проброс портов"));
    if (panel.rows.empty()) label(tr("Нет активных пробросов"), body_font(), p.text_muted);
    for (const ForwardRow& row : panel.rows)
        if (forward_row(row, p)) actions.stop = row.id;

    ImGui::Dummy(ImVec2(PANEL_WIDTH, 0.0f));
    ImGui::Separator();
    section_heading(tr("Новый проброс"));
    config::PortForward& form = *panel.new_forward;
    forward_form_grid(salted("fwd-form", panel.session_id), form);
    wrapped_label(forward_kind_explanation(form.kind), small_font(), p.text_muted, PANEL_WIDTH);
    add_space(4.0f);

    const std::optional<std::string> problem = config::validate_forward(form);
    ImGui::BeginDisabled(problem.has_value() || !panel.connected);
    if (primary_button(tr("Запустить")).clicked) actions.start = form;
    ImGui::EndDisabled();
    if (problem) {
        const float button_height = ImGui::GetItemRectSize().y;
        ImGui::SameLine();
        const FontSelection font = small_font();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (button_height - text_size(font, *problem).y) * 0.5f);
        label(*problem, font, p.text_muted);
    }
    ImGui::EndGroup();
    request_repaint_after(REPAINT_SECONDS);
    return actions;
}

std::string ports_button_caption(std::span<const ForwardRow> rows) {
    const auto running = std::ranges::count_if(rows, [](const ForwardRow& row) { return row.stats != nullptr; });
    if (running == 0) return tr("🔀 Порты");
    return tr("🔀 Порты · {running}", {{"running", std::to_string(running)}});
}

ForwardsPanelActions ports_button(const ForwardsPanel& panel) {
    const ImGuiID popup = salted("forwards-panel", panel.session_id);
    const Response button = secondary_button(ports_button_caption(panel.rows) + "##ports");
    if (button.clicked) ImGui::OpenPopupEx(popup);
    ForwardsPanelActions actions;
    place_dropdown(popup, button.rect);
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
        actions = show_forwards_panel(panel);
        close_popup_on_escape();
        ImGui::EndPopup();
    }
    return actions;
}

}  // namespace skelvane::ui::forwards_view
