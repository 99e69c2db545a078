/*
 * Draws the form held in the view as a modal and starts the remote task it asks for. For each
 * frame the form is taken out of the view, drawn through a `FormFrame` that collects the outcome,
 * and put back unless something closed it. A name goes through `checked` first; a bad one becomes
 * a notice and leaves the form open for correction. `start` is the common exit of the confirmed
 * forms: it launches the task and marks the form closed.
 */
#include "ui/sftp_view/file_forms.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <fmt/format.h>

#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/paths.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {

using i18n::tr;

std::optional<std::string> check_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return tr("Недопустимое имя");
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return tr("Имя не должно содержать «/»");
    return std::nullopt;
}

std::string mode_label(std::uint32_t mode) {
    // The mask drops the file type bits, so 0100755 prints as 0755, and `substr(1)` drops the
    // character in front of the nine letters.
    return fmt::format("{:04o}  ", mode & 07777) + format::format_permissions(mode).substr(1);
}

std::string delete_question(const std::vector<std::string>& paths) {
    // Only a single path is named; an empty list would fall through to the count and read 0.
    if (paths.size() == 1)
        return tr("«{name}» будет удалён без возможности восстановления.",
                  {{"name", std::string(remote_file_name(paths.front()))}});
    return tr("Будет удалено объектов: {n}. Это необратимо.", {{"n", std::to_string(paths.size())}});
}

files_dialog::Chmod chmod_form(const std::vector<sftp::FileEntry>& targets, std::optional<std::uint32_t> mode) {
    files_dialog::Chmod form{.paths = {}, .mode = mode ? *mode & 07777 : 0644, .special = {}};
    for (const auto& entry : targets) {
        form.paths.push_back(entry.path);
        // Kept index by index beside `paths`: a target with mode 04755 stores 04000, and one with
        // unknown permissions stores 0. `chmod_form_body` joins them again.
        form.special.push_back(entry.permissions.value_or(0) & 07000);
    }
    return form;
}

namespace {

constexpr float kContentWidth = 380.0f;

// One frame of the open form: what it asks of the view afterwards.
struct FormFrame {
    FilesViewState& view;
    const FilesTasks& tasks;
    bool close = false;
    std::optional<session::Notice> notice = std::nullopt;

    // Starts the task `make` builds from the client; nothing without one.
    template <class Make>
    void start(Make make) {
        // `make` is called here and now, so the forms' lambdas may capture locals by reference;
        // what the task needs later has to be passed into it.
        if (view.sftp) asio::co_spawn(tasks.executor, make(tasks.sink, view.sftp), asio::detached);
        // Set without a client too: the form then closes and no task runs.
        close = true;
    }
    // The trimmed name when it passes; otherwise the notice, form kept.
    std::optional<std::string> checked(std::string_view name) {
        std::string trimmed(trim_white_space(name));
        if (auto error = check_name(trimmed)) {
            notice = session::Notice{std::move(*error), true};
            return std::nullopt;
        }
        return trimmed;
    }
};

// The name field, focused with its text selected whenever nothing else holds
// the keyboard or the pointer; true when Enter left it.
bool name_field(std::string& name) {
    // The pointer test matters for the buttons below: taking the focus back while one is being
    // pressed would disturb the click.
    if (ImGui::GetActiveID() == 0 && !ImGui::IsAnyMouseDown()) ImGui::SetKeyboardFocusHere();
    return text_input(TextEdit{.id = "##name",
                               .text = &name,
                               .desired_width = -1.0f,
                               .flags = ImGuiInputTextFlags_AutoSelectAll})
        .submitted;
}

// The confirming button, then "Отмена"; true when the first was clicked.
bool buttons(FormFrame& frame, std::string_view confirm, bool danger = false) {
    add_space(4.0f);
    const bool confirmed = (danger ? danger_button(confirm) : primary_button(confirm)).clicked;
    ImGui::SameLine();
    // Cancel only marks the frame closed; the return value still speaks for the confirming button
    // alone.
    if (secondary_button(tr("Отмена")).clicked) frame.close = true;
    return confirmed;
}

void create_form(FormFrame& frame, std::string& name, bool folder) {
    dialog_title(folder ? tr("Новая папка") : tr("Новый файл"));
    const bool entered = name_field(name);
    // `buttons` stands first because it also draws. With `entered` tested first, the short circuit
    // would leave the buttons out of the frame in which Enter was pressed.
    if (!buttons(frame, tr("Создать")) && !entered) return;
    const auto checked = frame.checked(name);
    if (!checked) return;
    std::string path = sftp::join_remote_path(frame.view.current_dir, *checked);
    frame.start([&](session::EventSink sink, std::shared_ptr<sftp::SftpClient> client) {
        return folder ? session::create_folder_task(std::move(sink), std::move(client), std::move(path))
                      : session::create_file_task(std::move(sink), std::move(client), std::move(path));
    });
}

void rename_form(FormFrame& frame, files_dialog::Rename& form) {
    dialog_title(tr("Переименовать"));
    const bool entered = name_field(form.name);
    if (!buttons(frame, tr("Переименовать")) && !entered) return;
    const auto checked = frame.checked(form.name);
    if (!checked) return;
    // The new path is built on the entry's own parent, not on the folder shown, so a rename never
    // moves the entry to another folder.
    std::string to = sftp::join_remote_path(sftp::remote_parent(form.path), *checked);
    // An unchanged name, surrounding blanks aside, closes the form without troubling the server.
    if (to == form.path) {
        frame.close = true;
        return;
    }
    frame.start([&](session::EventSink sink, std::shared_ptr<sftp::SftpClient> client) {
        return session::rename_entry_task(std::move(sink), std::move(client), form.path, std::move(to));
    });
}

void delete_form(FormFrame& frame, files_dialog::Delete& form) {
    const UiPalette p = ui_palette();
    dialog_title(tr("Удалить?"));
    wrapped_label(delete_question(form.paths), body_font(), p.text);
    wrapped_label(tr("Каталоги удаляются вместе с содержимым."), body_font(), p.text_muted);
    if (!buttons(frame, tr("Удалить"), true)) return;
    // The selection holds paths that are about to disappear, so it is emptied before the task
    // starts.
    frame.view.selection.clear();
    frame.start([&](session::EventSink sink, std::shared_ptr<sftp::SftpClient> client) {
        // The paths can be moved out because `start` closes the form and it is not drawn again.
        return session::delete_entries_task(std::move(sink), std::move(client), std::move(form.paths));
    });
}

void permission_boxes(std::uint32_t& mode) {
    // When `BeginTable` returns false, `EndTable` must not be called, hence the early return.
    if (!ImGui::BeginTable("chmod", 4, ImGuiTableFlags_SizingFixedFit)) return;
    for (const std::string& title : {std::string(), tr("Чтение"), tr("Запись"), tr("Выполнение")}) {
        ImGui::TableNextColumn();
        label(title, body_font(), ui_palette().text);
    }
    const std::string rows[] = {tr("Владелец"), tr("Группа"), tr("Остальные")};
    for (int row = 0; row < 3; ++row) {
        ImGui::TableNextColumn();
        row_label(rows[row], body_font(), ui_palette().text, INTERACT_HEIGHT);
        for (int column = 0; column < 3; ++column) {
            ImGui::TableNextColumn();
            // The nine bits run from owner read down to others execute, row by row. Group execute
            // is row 1, column 2: 0400 shifted right by 5 is 010.
            const std::uint32_t bit = 0400u >> (row * 3 + column);
            bool set = (mode & bit) != 0;
            // The nine boxes share one label, so the bit serves as the id that tells them apart.
            ImGui::PushID(static_cast<int>(bit));
            if (checkbox("##bit", set).changed) mode = set ? mode | bit : mode & ~bit;
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

void chmod_form_body(FormFrame& frame, files_dialog::Chmod& form) {
    dialog_title(tr("Права доступа"));
    label(form.paths.size() == 1 ? std::string(remote_file_name(form.paths.front()))
                                 : tr("Объектов: {n}", {{"n", std::to_string(form.paths.size())}}),
          body_font(), ui_palette().text);
    permission_boxes(form.mode);
    label(mode_label(form.mode), monospace_font(), ui_palette().text);
    if (!buttons(frame, tr("Применить"))) return;
    session::PathModes targets;
    for (std::size_t i = 0; i < form.paths.size(); ++i)
        targets.emplace_back(form.paths[i], (i < form.special.size() ? form.special[i] : 0) | (form.mode & 0777));
    frame.start([&](session::EventSink sink, std::shared_ptr<sftp::SftpClient> client) {
        return session::set_permissions_task(std::move(sink), std::move(client), std::move(targets));
    });
}

}  // namespace

std::optional<session::Notice> show_files_dialog(FilesViewState& view, const FilesTasks& tasks,
                                                 std::uint64_t session_id) {
    if (!view.dialog) return std::nullopt;
    FilesDialog form = std::move(*view.dialog);
    // A moved-from optional still counts as set, so it has to be reset for the closed form to stay
    // closed.
    view.dialog.reset();
    FormFrame frame{view, tasks};
    // The session id in the name keeps the modals of different sessions apart.
    const ModalFrame modal = modal_backdrop(*ImGui::GetCurrentContext(), "files-dialog" + std::to_string(session_id));
    const float width = kContentWidth + modal.frame.inner_margin.left + modal.frame.inner_margin.right;
    const ModalResponse response = show_modal(
        modal,
        [&] {
            // The form is a variant, so at most one of these tests finds its alternative.
            if (auto* folder = std::get_if<files_dialog::NewFolder>(&form)) create_form(frame, folder->name, true);
            if (auto* file = std::get_if<files_dialog::NewFile>(&form)) create_form(frame, file->name, false);
            if (auto* rename = std::get_if<files_dialog::Rename>(&form)) rename_form(frame, *rename);
            if (auto* remove = std::get_if<files_dialog::Delete>(&form)) delete_form(frame, *remove);
            if (auto* chmod = std::get_if<files_dialog::Chmod>(&form)) chmod_form_body(frame, *chmod);
        },
        width);
    // After a rejected name neither condition holds, so the form returns to the view with the
    // typed text intact.
    if (!frame.close && !response.should_close()) view.dialog = std::move(form);
    return std::move(frame.notice);
}

}  // namespace skelvane::ui
