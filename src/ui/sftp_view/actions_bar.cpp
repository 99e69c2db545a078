/*
 * Draws the toolbar row in one pass from left to right: the filter bar, then a right-aligned group
 * with the create menu, upload, download and delete. Creating and deleting do no work on the
 * server here; they put a form into view.dialog for the dialog code to pick up. Upload and
 * download may return a notice, which is passed to the caller.
 */
#include "ui/sftp_view/actions_bar.hpp"

#include <algorithm>

#include "i18n/i18n.hpp"
#include "ui/sftp_view/filter_bar.hpp"
#include "ui/sftp_view/transfer_menus.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"

namespace skelvane::ui {

using i18n::tr;

namespace {

constexpr float kIconButton = 30.0f;

void create_menu(FilesViewState& view) {
    if (ImGui::MenuItem(tr("📁 Папку").c_str())) view.dialog = files_dialog::NewFolder{};
    if (ImGui::MenuItem(tr("📄 Файл").c_str())) view.dialog = files_dialog::NewFile{};
}

// Greyed while nothing is selected.
void selection_buttons(FilesViewState& view) {
    const std::vector<sftp::FileEntry> selected = selected_entries(view);
    ImGui::BeginDisabled(selected.empty());
    if (icon_button("🗑", tr("Удалить выбранное")).clicked) {
        // The form gets its own copy of the paths, so a later change of the selection does not
        // alter what it lists.
        files_dialog::Delete form;
        for (const auto& entry : selected) form.paths.push_back(entry.path);
        view.dialog = std::move(form);
    }
    ImGui::EndDisabled();
}

}  // namespace

std::optional<session::Notice> files_actions_bar(FilesViewState& view, config::Settings& settings, bool narrow) {
    // Taken before the filter bar moves the cursor, while the remaining width still reaches the
    // row's right end.
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    filter_bar(view, settings);
    ImGui::SameLine();

    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string create = (narrow ? std::string("+") : tr("+ Создать")) + "##files-create";
    const float cluster =
        button_width(create) + style.ItemSpacing.x + transfer_buttons_width(narrow) + style.ItemSpacing.x + kIconButton;
    // Right-aligns the group unless the filter bar already reaches further. With the right end at
    // 880 and a group 200 wide it starts at 680, but at 700 if the filter bar ends there, running
    // past the edge rather than overlapping.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - cluster));
    const Response create_button = secondary_button(create);
    attach_tooltip(create_button, tr("Создать папку или файл"));
    if (create_button.clicked) ImGui::OpenPopup("files-create-menu");
    if (begin_dropdown_menu("files-create-menu", create_button.rect)) {
        create_menu(view);
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    std::optional<session::Notice> notice = upload_menu_button(view, narrow);
    ImGui::SameLine();
    // Replaces the upload's notice only when the download has one of its own.
    if (auto started = download_selection_button(view)) notice = std::move(started);
    ImGui::SameLine();
    selection_buttons(view);
    return notice;
}

}  // namespace skelvane::ui
