/*
 * Draws the settings modal and edits the caller's working copy directly, control by control, as
 * the user changes it. Each frame show_settings_dialog sizes the modal and runs the body, which
 * puts the sections into a scroll area and the three buttons below it. The result stays empty
 * while the dialog is open and carries Save or Cancel in the frame that ends it; applying or
 * dropping the copy is left to the caller. The external-editor row keeps state in the context
 * between frames, so that state is forgotten on a decision and on a reset.
 */
#include "ui/settings/settings_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "i18n/i18n.hpp"
#include "i18n/language_choice.hpp"
#include "ui/settings/editor_choice.hpp"
#include "ui/settings/theme_swatch.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/form_grid.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::settings {
namespace {

using i18n::tr;

constexpr float SLIDER_WIDTH = 220.0f;
constexpr float COMBO_WIDTH = 320.0f;

void dimmed(std::string_view text) { wrapped_label(text, body_font(), ui_palette().text_muted); }

// The setting holds either "auto" or a language code. A value that parse_language_code does not
// accept previews as the system entry and is left as it is until the user picks something.
void language_combo(std::string& language, std::string_view system_locale) {
    const std::string system_text =
        tr("Как в системе ({name})",
           {{"name", std::string(i18n::native_name(i18n::language_from_locale(system_locale)))}});
    const auto chosen = i18n::parse_language_code(language);
    const std::string preview = chosen ? std::string(i18n::native_name(*chosen)) : system_text;
    // A closed combo returns here without end_field_combo, which belongs only to a begin that
    // returned true.
    if (!begin_field_combo("language", preview, COMBO_WIDTH)) return;
    if (combo_entry(system_text, language == "auto") && language != "auto") language = "auto";
    for (i18n::Language entry : i18n::LANGUAGES) {
        const std::string_view code = i18n::language_code(entry);
        if (combo_entry(i18n::native_name(entry), language == code) && language != code) language = std::string(code);
    }
    end_field_combo();
}

// Both groups edit the same theme name, so choosing a swatch in one group deselects the one in the
// other.
void theme_groups(std::string& theme) {
    for (const bool dark : {true, false}) {
        add_space(2.0f);
        dimmed(tr(dark ? "Тёмные" : "Светлые"));
        theme_swatch_row(theme, dark);
        add_space(4.0f);
    }
}

// A slider that writes only when the user moves it; a value outside its
// range shows at the nearest end and stays. Slider and value stand centred
// on the row's label, which the grid centres on a field's height.
void slider_row(std::string_view id, float& value, const SliderRange& range, float step, const std::string& shown) {
    // Both vertical offsets are measured from this saved top. After SameLine the cursor stands at
    // the slider's lowered position, and adding the label's offset to that would push the text too
    // far down.
    const float top = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(top + (FIELD_MIN_HEIGHT - SLIDER_HEIGHT) * 0.5f);
    float moved = value;
    if (styled_slider(id, moved, range, step, SLIDER_WIDTH).changed) value = moved;
    ImGui::SameLine();
    const FontSelection font = body_font();
    ImGui::SetCursorPosY(top + (FIELD_MIN_HEIGHT - text_size(font, shown).y) * 0.5f);
    label(shown, font, ui_palette().text);
}

// Each grid.row starts a row with its label, and the control drawn next fills it, so the order of
// calls is the layout. The texts beside the sliders are built before the slider runs, which makes
// them show a moved value one frame later.
void settings_grid(ImGuiContext& ctx, config::Settings& edit) {
    FormGrid grid(ImGui::GetID("settings-grid"), 12.0f, 10.0f);
    grid.row(tr("Шрифт терминала"));
    slider_row("##font", edit.terminal_font_size, {8.0f, 32.0f}, 1.0f,
               std::to_string(std::lround(edit.terminal_font_size)) + " pt");
    grid.row(tr("Масштаб интерфейса"));
    // A scale of 1.25 shows as 125%. Rounding keeps a product that falls slightly below a whole
    // number from showing one percent less.
    slider_row("##scale", edit.ui_scale, {0.75f, 2.0f}, 0.05f,
               std::to_string(std::lround(edit.ui_scale * 100.0f)) + "%");
    grid.row(tr("История терминала"));
    const std::string lines = tr(" строк");
    number_field({.id = "##scrollback", .min = 0, .max = 200000, .speed = 100.0f, .width = 160.0f, .suffix = lines},
                 edit.scrollback_lines);
    grid.row(tr("Внешний редактор"));
    editor_choice_row(ctx, edit.external_editor);
    grid.row("Keepalive");
    const std::string seconds = tr(" с");
    number_field({.id = "##keepalive", .min = 0, .max = 600, .speed = 0.25f, .width = 120.0f, .suffix = seconds},
                 edit.keepalive_secs);
    // IsItemHovered asks about the last item drawn, so this has to follow the keepalive field
    // directly.
    if (ImGui::IsItemHovered()) show_tooltip(tr("0 — отключить"));
    // The empty label keeps the checkbox in the column of the fields; its own text stands beside
    // it.
    grid.row("");
    checkbox(tr("Копировать выделенный текст автоматически") + "##copy-on-select", edit.copy_on_select);
    grid.row("");
    checkbox(tr("Показывать скрытые файлы в SFTP") + "##hidden-files", edit.show_hidden_files);
}

void sections(ImGuiContext& ctx, config::Settings& edit, std::string_view system_locale, std::string_view config_dir) {
    const FontSelection font = body_font();
    // Lowers the label to the middle of the combo's height, and the same amount is taken back
    // after SameLine so that the combo starts at the row's top. With a field height of 30 and a
    // font size of 14, both shifts would be 8.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (FIELD_MIN_HEIGHT - font.size) * 0.5f);
    label(tr("Язык"), font, ui_palette().text);
    ImGui::SameLine();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - (FIELD_MIN_HEIGHT - font.size) * 0.5f);
    language_combo(edit.language, system_locale);
    add_space(10.0f);
    section_heading(tr("Тема оформления"));
    theme_groups(edit.theme);
    add_space(12.0f);
    section_heading(tr("Терминал и интерфейс"));
    add_space(4.0f);
    settings_grid(ctx, edit);
    add_space(4.0f);
    dimmed(tr("Файлы настроек: {config_dir}", {{"config_dir", std::string(config_dir)}}));
}

}  // namespace

std::optional<SettingsDecision> settings_dialog_body(ImGuiContext& ctx, config::Settings& edit,
                                                     std::string_view system_locale, std::string_view config_dir) {
    std::optional<SettingsDecision> decision;
    dialog_title(tr("Настройки"));
    add_space(6.0f);
    {
        // Leaves 190 points of the window for what lies outside the scroll area, but never makes
        // the area lower than 200: a work height of 1000 gives 810, one of 300 gives 200. The
        // block ends the area before the buttons, which therefore do not scroll.
        const float window_height = ImGui::GetMainViewport()->WorkSize.y;
        ScrollArea area("settings-scroll", std::max(200.0f, window_height - 190.0f));
        sections(ctx, edit, system_locale, config_dir);
    }
    add_space(12.0f);
    if (primary_button(tr("Сохранить")).clicked) decision = SettingsDecision::Save;
    ImGui::SameLine();
    if (secondary_button(tr("Отмена")).clicked) decision = SettingsDecision::Cancel;
    ImGui::SameLine();
    if (secondary_button(tr("По умолчанию")).clicked) {
        edit = config::Settings{};
        // Without this the editor row would go on showing the kept choice although the command is
        // now the default one. It has to follow the sections, since the row stores its state again
        // whenever it is drawn.
        forget_editor_list(ctx);
    }
    return decision;
}

std::optional<SettingsDecision> show_settings_dialog(ImGuiContext& ctx, config::Settings& edit,
                                                     std::string_view system_locale, std::string_view config_dir) {
    std::optional<SettingsDecision> decision;
    const ModalFrame modal = modal_backdrop(ctx, "settings-dialog");
    // The content is the window's width less 80, held between 240 and 720: 1000 gives 720, 500
    // gives 420 and 300 gives 240. The frame's side margins are added on top.
    const float content = std::clamp(ImGui::GetMainViewport()->WorkSize.x - 80.0f, 240.0f, 720.0f);
    const float width = content + modal.frame.inner_margin.left + modal.frame.inner_margin.right;
    const ModalResponse response = show_modal(
        modal, [&] { decision = settings_dialog_body(ctx, edit, system_locale, config_dir); }, width);
    // A button pressed in the same frame wins over a dismissal, so Save is not turned into Cancel.
    if (!decision && response.should_close()) decision = SettingsDecision::Cancel;
    if (decision) forget_editor_list(ctx);
    return decision;
}

}  // namespace skelvane::ui::settings
