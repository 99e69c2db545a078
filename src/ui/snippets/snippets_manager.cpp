#include "ui/snippets/snippets_manager.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::snippets {
namespace {

using i18n::tr;

constexpr float LIST_WIDTH = 240.0f;
constexpr float PANE_GAP = 17.0f;

config::Snippet* find_snippet(SnippetsEdit& edit) {
    if (!edit.selected) return nullptr;
    auto found = std::ranges::find(edit.snippets, *edit.selected, &config::Snippet::id);
    return found == edit.snippets.end() ? nullptr : &*found;
}

void select_first(SnippetsEdit& edit) {
    edit.selected = edit.snippets.empty() ? std::nullopt : std::optional<Uuid>(edit.snippets.front().id);
}

void list_pane(SnippetsEdit& edit) {
    ImGui::BeginGroup();
    {
        ScrollArea list("snip-list", 320.0f, LIST_WIDTH);
        for (const config::Snippet& snippet : edit.snippets) {
            const std::string_view name = trim_white_space(snippet.name);
            const std::string shown = name.empty() ? tr("Без названия") : one_line(name);
            const std::string label = shown + "##" + snippet.id.to_string();
            if (ImGui::Selectable(label.c_str(), edit.selected == snippet.id)) edit.selected = snippet.id;
        }
    }
    add_space(6.0f);
    if (secondary_button(tr("+ Добавить")).clicked) {
        config::Snippet added;
        added.name = tr("Новый сниппет");
        added.run = true;
        edit.selected = added.id;
        edit.snippets.push_back(std::move(added));
    }
    ImGui::EndGroup();
}

void editor_pane(SnippetsEdit& edit, float width) {
    const UiPalette p = ui_palette();
    ImGui::BeginGroup();
    config::Snippet* snippet = find_snippet(edit);
    if (!snippet) {
        label(tr("Выберите сниппет слева"), body_font(), p.text_muted);
        ImGui::EndGroup();
        return;
    }
    ImGui::PushID(snippet->id.to_string().c_str());
    label(tr("Название"), body_font(), p.text);
    text_input({.id = "##name", .text = &snippet->name, .desired_width = width});
    label(tr("Команда"), body_font(), p.text);
    {
        ScopedFont mono(monospace_font());
        text_input({.id = "##command",
                    .text = &snippet->command,
                    .multiline = true,
                    .desired_width = width,
                    .desired_rows = 4,
                    .flags = ImGuiInputTextFlags_AllowTabInput});
    }
    checkbox(tr("Выполнить сразу (нажать Enter)") + "##run", snippet->run);
    add_space(8.0f);
    const bool remove = danger_button(tr("Удалить сниппет")).clicked;
    ImGui::PopID();
    ImGui::EndGroup();
    if (remove) {
        const Uuid gone = snippet->id;
        std::erase_if(edit.snippets, [&](const config::Snippet& s) { return s.id == gone; });
        select_first(edit);
    }
}

std::optional<SnippetsManagerResult> manager_body(SnippetsEdit& edit, float width) {
    std::optional<SnippetsManagerResult> result;
    dialog_title(tr("Сниппеты"));
    const ImVec2 top = ImGui::GetCursorScreenPos();
    list_pane(edit);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::SameLine(0.0f, spacing + PANE_GAP + spacing);
    const float pane_left = ImGui::GetCursorScreenPos().x;
    editor_pane(edit, std::max(120.0f, width - LIST_WIDTH - PANE_GAP - 2.0f * spacing));
    const float bottom = ImGui::GetItemRectMax().y;
    const float line_x = std::floor((top.x + LIST_WIDTH + pane_left) * 0.5f);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(line_x, top.y), ImVec2(line_x, std::max(bottom, top.y)),
                                        ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    add_space(12.0f);
    if (primary_button(tr("Сохранить")).clicked) result = SnippetsManagerResult{true, edit.snippets};
    ImGui::SameLine();
    if (secondary_button(tr("Отмена")).clicked) result = SnippetsManagerResult{false, {}};
    return result;
}

}  // namespace

SnippetsEdit open_snippets_edit(std::span<const config::Snippet> snippets) {
    SnippetsEdit edit{{snippets.begin(), snippets.end()}, std::nullopt};
    select_first(edit);
    return edit;
}

std::optional<SnippetsManagerResult> show_snippets_manager(ImGuiContext& ctx, SnippetsEdit& edit) {
    const ModalFrame modal = snippets_manager_backdrop(ctx, "snippets-manager");
    const float width = std::max(std::min(ImGui::GetMainViewport()->WorkSize.x - 80.0f, 720.0f), 240.0f);
    std::optional<SnippetsManagerResult> result;
    const ModalResponse response = show_modal(
        modal, [&] { result = manager_body(edit, width); },
        width + modal.frame.inner_margin.left + modal.frame.inner_margin.right);
    if (!result && response.should_close()) result = SnippetsManagerResult{false, {}};
    return result;
}

}  // namespace skelvane::ui::snippets
