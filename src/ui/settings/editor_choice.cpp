/*
 * Turns the external-editor setting into a combo choice and back. Each frame the row takes its
 * picker state from the ImGui context's storage, or searches the disk when nothing is kept, draws
 * the combo, writes a changed choice to the setting as a command string and stores the state
 * again. The setting decides the choice only while no state is kept. After that the kept choice
 * leads, so code that replaces the setting from outside has to call forget_editor_list as well.
 */
#include "ui/settings/editor_choice.hpp"

#include <memory>

#include <imgui.h>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::settings {
namespace {

using i18n::tr;

constexpr float ROW_WIDTH = 320.0f;

// Hashed without the window's ID stack, so the row and a caller outside it reach the same stored
// object.
ImGuiID picker_key() {
    static const ImGuiID key = ImHashStr("settings-editor-picker");
    return key;
}

// For Installed, the index must lie inside this picker's own editor list; it is not checked here.
std::string choice_label(const EditorPicker& picker, const EditorChoice& choice) {
    switch (choice.kind) {
        case EditorChoice::Kind::Default: return tr("Приложение по умолчанию");
        case EditorChoice::Kind::Installed: return one_line(picker.editors[choice.index].name);
        case EditorChoice::Kind::Other: return tr("Другой…");
    }
    return {};
}

void dimmed(std::string_view text) { wrapped_label(text, body_font(), ui_palette().text_muted); }

}  // namespace

EditorChoice find_editor_entry(std::string_view configured, std::span<const platform::InstalledEditor> editors) {
    const std::string_view wanted = trim_white_space(configured);
    // A setting of nothing but spaces counts as empty and gives Default.
    if (wanted.empty()) return {};
    for (std::size_t i = 0; i < editors.size(); ++i)
        if (trim_white_space(editors[i].command) == wanted) return {EditorChoice::Kind::Installed, i};
    return {EditorChoice::Kind::Other, 0};
}

EditorPicker cached_editor_list(ImGuiContext& ctx, std::string_view configured) {
    // Hands out a copy, so changes to it are lost unless store_editor_list puts them back.
    if (const auto* kept = load_object_as<EditorPicker>(ctx, picker_key())) return *kept;
    EditorPicker picker;
    picker.editors = platform::find_editors(platform::editor_search_dirs());
    picker.choice = find_editor_entry(configured, picker.editors);
    return picker;
}

void store_editor_list(ImGuiContext& ctx, EditorPicker picker) {
    store_object(ctx, picker_key(), std::make_shared<EditorPicker>(std::move(picker)));
}

void forget_editor_list(ImGuiContext& ctx) { forget_object(ctx, picker_key()); }

void editor_choice_row(ImGuiContext& ctx, std::string& external_editor) {
    EditorPicker picker = cached_editor_list(ctx, external_editor);
    // Kept so that the setting is written only in the frame in which the choice changes.
    const EditorChoice old = picker.choice;
    ImGui::BeginGroup();
    if (begin_field_combo("editor-choice", choice_label(picker, picker.choice), ROW_WIDTH)) {
        const EditorChoice entries_default{};
        if (combo_entry(choice_label(picker, entries_default), picker.choice == entries_default))
            picker.choice = entries_default;
        for (std::size_t i = 0; i < picker.editors.size(); ++i) {
            const EditorChoice entry{EditorChoice::Kind::Installed, i};
            // The index keeps two editors with the same name from sharing one ImGui id.
            ImGui::PushID(static_cast<int>(i));
            if (combo_entry(choice_label(picker, entry), picker.choice == entry)) picker.choice = entry;
            ImGui::PopID();
        }
        const EditorChoice other{EditorChoice::Kind::Other, 0};
        if (combo_entry(choice_label(picker, other), picker.choice == other)) picker.choice = other;
        end_field_combo();
    }
    // Switching to Other writes nothing: after an installed editor its command stays in the field
    // as a starting point, after Default the field starts empty. The choice remains Other even if
    // the typed text equals an installed command, because it is not derived again from the
    // setting.
    if (picker.choice != old) {
        if (picker.choice.kind == EditorChoice::Kind::Installed)
            external_editor = picker.editors[picker.choice.index].command;
        else if (picker.choice.kind == EditorChoice::Kind::Default)
            external_editor.clear();
    }
    // Works on the choice just made, so the text below the combo changes in the same frame as the
    // setting.
    switch (picker.choice.kind) {
        case EditorChoice::Kind::Installed: dimmed(one_line(external_editor)); break;
        case EditorChoice::Kind::Other:
            text_input({.id = "##editor-command",
                        .text = &external_editor,
                        .hint = tr("например: code -w {file}"),
                        .desired_width = ROW_WIDTH});
            dimmed(tr("Команда запуска; {file} — путь к файлу (иначе добавляется в конец)."));
            break;
        case EditorChoice::Kind::Default: dimmed(tr("Файл откроется в программе, назначенной в системе.")); break;
    }
    if (picker.editors.empty() && picker.choice.kind != EditorChoice::Kind::Other)
        dimmed(tr("Установленные редакторы не найдены — выберите «Другой…»."));
    ImGui::EndGroup();
    // Comes last because the picker is moved away here.
    store_editor_list(ctx, std::move(picker));
}

}  // namespace skelvane::ui::settings
