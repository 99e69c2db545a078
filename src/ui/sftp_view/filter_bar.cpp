/*
 * Draws the row that decides which entries are shown, in which layout and in which order. The
 * widgets write straight into the view's filter and the settings, with no separate apply step; the
 * shown list follows when visible_entries is next asked for it.
 */
#include "ui/sftp_view/filter_bar.hpp"

#include <array>

#include "i18n/i18n.hpp"
#include "ui/sftp_view/main_view.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {

using i18n::tr;

namespace {

// The menu lists the keys in this order.
constexpr std::array kSortKeys{config::SortKey::Name, config::SortKey::Size, config::SortKey::Modified,
                               config::SortKey::Kind, config::SortKey::Permissions};

void sort_menu(config::Settings& settings) {
    for (const config::SortKey key : kSortKeys) {
        const std::string label = sort_key_label(key);
        // Choosing a key keeps the direction, unlike apply_sort_click, which starts a new key
        // ascending.
        if (ImGui::Selectable(label.c_str(), settings.sftp_sort == key)) settings.sftp_sort = key;
    }
    ImGui::Separator();
    checkbox(tr("По убыванию"), settings.sftp_sort_descending);
}

}  // namespace

void filter_bar(FilesViewState& view, config::Settings& settings) {
    // Read before the layout switch below can change it, so the field's width and the sort label
    // follow a switch one frame later.
    const bool tiles = settings.sftp_layout == config::FilesLayout::Tiles;
    text_input(TextEdit{.id = "##files-filter",
                        .text = &view.filter,
                        .hint = tr("🔍  Фильтр"),
                        .desired_width = tiles ? 110.0f : 160.0f});
    ImGui::SameLine();
    checkbox(tr("Скрытые"), settings.show_hidden_files);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 6.0f);
    const std::array<Segment<config::FilesLayout>, 2> layouts{{{config::FilesLayout::List, tr("☰ Список")},
                                                                {config::FilesLayout::Tiles, tr("📁 Плитки")}}};
    ImGui::PushID("segmented");
    segmented_control<config::FilesLayout>(settings.sftp_layout, layouts, false);
    ImGui::PopID();
    ImGui::SameLine();

    const std::string key = sort_key_label(settings.sftp_sort);
    const char* arrow = settings.sftp_sort_descending ? "⬇" : "⬆";
    const std::string label =
        tiles ? key + " " + arrow : tr("Сортировка: {key} {arrow}", {{"key", key}, {"arrow", arrow}});
    const Response button = secondary_button(label + "##sort-menu");
    attach_tooltip(button, tr("Сортировка"));
    // The popup has an id of its own, so it stays open when a choice in it changes the button's
    // label.
    if (button.clicked) ImGui::OpenPopup("sort-menu");
    if (begin_dropdown_menu("sort-menu", button.rect)) {
        sort_menu(settings);
        ImGui::EndPopup();
    }
}

}  // namespace skelvane::ui
