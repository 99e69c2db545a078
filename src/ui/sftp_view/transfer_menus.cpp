/*
 * Draws the toolbar controls that lead to transfers. A click ends in choose_upload or
 * choose_download_folder, which open a picker, and the notice they return is passed on; the
 * transfer itself starts later, once the picker has an answer.
 */
#include "ui/sftp_view/transfer_menus.hpp"

#include "i18n/i18n.hpp"
#include "ui/sftp_view/transfers.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"

namespace skelvane::ui {

namespace {

using i18n::tr;

// Stands for the download button's width when the row is measured.
constexpr float ICON_BUTTON = 30.0f;

std::string upload_caption(bool narrow) { return narrow ? std::string("⬆") : tr("⬆ Загрузить"); }

}  // namespace

std::optional<session::Notice> upload_menu_button(FilesViewState& view, bool narrow) {
    const Response button = secondary_button(upload_caption(narrow) + "##upload-menu");
    attach_tooltip(button, tr("Загрузить на сервер"));
    if (button.clicked) ImGui::OpenPopup("upload-menu");
    // Absent means nothing was picked in this frame, false means files and true a folder. It is
    // acted on after the popup has been ended.
    std::optional<bool> folder;
    if (begin_dropdown_menu("upload-menu", button.rect)) {
        if (ImGui::MenuItem(tr("📄 Файлы…").c_str())) folder = false;
        if (ImGui::MenuItem(tr("📁 Папку…").c_str())) folder = true;
        ImGui::EndPopup();
    }
    if (!folder) return std::nullopt;
    return choose_upload(view, *folder);
}

std::optional<session::Notice> download_selection_button(FilesViewState& view) {
    ImGui::BeginDisabled(view.selection.empty());
    const bool clicked = icon_button("⬇", tr("Скачать выбранное")).clicked;
    ImGui::EndDisabled();
    if (!clicked) return std::nullopt;
    std::vector<std::string> paths;
    // The paths are copied out because the picker keeps them until the user has chosen a folder.
    for (const auto& entry : selected_entries(view)) paths.push_back(entry.path);
    return choose_download_folder(view, std::move(paths));
}

float transfer_buttons_width(bool narrow) {
    return button_width(upload_caption(narrow)) + ImGui::GetStyle().ItemSpacing.x + ICON_BUTTON;
}

}  // namespace skelvane::ui
