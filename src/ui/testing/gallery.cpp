/*
 * Draws one fixed sample page of widgets into the window that is current, from buttons down to a
 * loading placeholder. Whatever the user can change is kept in the caller's state object, which
 * the widgets read and write, so the same object has to come back every frame for edits to last.
 * The modal dialog is drawn only while its flag in that state is set, and the page clears the flag
 * itself once the dialog is answered or dismissed.
 */
#include "ui/testing/gallery.hpp"

#include <array>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "ui/file_icons/file_icon_paint.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {
namespace {

// Casts every integer from 0 up to Other, so Other must stay the last enumerator and the values
// must have no holes.
void file_icon_row(const UiPalette& p) {
    constexpr float TILE = 48.0f;
    for (int kind = 0; kind <= static_cast<int>(FileIconKind::Other); ++kind) {
        if (kind > 0) ImGui::SameLine();
        const Response r = allocate(0, ImVec2(TILE, TILE), Sense::Hover);
        // Kinds 0, 5, 10 and so on pass true for the flag and the rest pass false, so one row
        // shows both forms.
        if (r.visible) paint_file_icon(r.rect, static_cast<FileIconKind>(kind), kind % 5 == 0, "TXT", p);
    }
}

}  // namespace

void widget_gallery(WidgetGalleryState& state) {
    const UiPalette p = ui_palette();
    // Scopes the ids below to this page. The PopID at the end must be reached, so don't return
    // early in between.
    ImGui::PushID("widget-gallery");

    section_heading("Кнопки");
    primary_button("Сохранить");
    ImGui::SameLine();
    secondary_button("Отмена");
    ImGui::SameLine();
    danger_button("Удалить");
    ImGui::SameLine();
    icon_button("⟳", "Обновить");

    section_heading("Метки");
    status_dot(p.success);
    ImGui::SameLine();
    pill_label("SSH", p.accent);
    ImGui::SameLine();
    pill_label("42%", p.warning);

    const Response card = framed(lerp_card_colors(p, 0.0f), [] { ImGui::TextUnformatted("user@example.org"); });
    hover_amount(card.id, card.hovered);

    section_heading("Поля");
    text_input(TextEdit{.id = "##gallery-host", .text = &state.host, .hint = "Хост", .desired_width = 300.0f});
    secret_field("##gallery-password", "Пароль", state.password, state.revealed, "Показать пароль");
    styled_slider("##gallery-font", state.font_size, SliderRange{8.0f, 32.0f}, 1.0f, 220.0f);
    styled_slider("##gallery-tiles", state.tile_scale, SliderRange{0.6f, 3.0f, true}, std::nullopt, 120.0f);
    const std::array<Segment<std::uint8_t>, 3> views{{{0, "⌨ Терминал"}, {1, "📁 Файлы"}, {2, "📊 Монитор"}}};
    segmented_control<std::uint8_t>(state.view, views, false);
    checkbox(i18n::tr("Показывать скрытые файлы в SFTP"), state.show_hidden);
    ImGui::SetNextItemWidth(220.0f);
    const std::string sorting = i18n::tr("Сортировка");
    const std::array<std::string, 2> sort_keys{i18n::tr("Имя"), i18n::tr("Размер")};
    // The key indexes a two-element array unchecked, so the caller must keep it at 0 or 1; the
    // loop below stores nothing else.
    if (begin_combo(sorting.c_str(), sort_keys[state.sort_key].c_str())) {
        for (std::size_t i = 0; i < sort_keys.size(); ++i)
            if (ImGui::Selectable(sort_keys[i].c_str(), i == state.sort_key))
                state.sort_key = static_cast<std::uint8_t>(i);
        // EndCombo belongs only to a begin that returned true, hence its place inside the branch.
        ImGui::EndCombo();
    }

    section_heading("Значки файлов");
    file_icon_row(p);

    if (state.show_dialog) {
        const ModalResponse modal = show_modal(
            modal_backdrop(*ImGui::GetCurrentContext(), "gallery-dialog"),
            [&] {
                message_dialog(MessageDialog{
                    .title = "Закрыть сессию?",
                    .message = "Есть незавершённые передачи файлов или несохранённые изменения в редакторе.",
                    .answer = &state.answer,
                });
            },
            420.0f);
        // The flag drops after the dialog was drawn, so it is gone from the next frame on; the
        // answer stays in the state for the caller to read.
        if (modal.should_close() || state.answer) state.show_dialog = false;
    }

    loading_placeholder("gallery-loading", "Загрузка каталога…");
    ImGui::PopID();
}

}  // namespace skelvane::ui
