/*
 * Follows files that are being edited in an outside program. Each edit is an entry in the list
 * plus a background task, and the two share a path object and a stop flag: a rename reaches the
 * task through the first, the request to end through the second. The task answers with update
 * events, matched to their entry by id, which set the status shown in the panel. The local copy's
 * path is known only after the Opened update, and several decisions here depend on whether it is
 * set.
 */
#include "ui/editor/external_edits.hpp"

#include <imgui.h>

#include <fmt/format.h>
#include <ctime>

#include "core/log.hpp"
#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "editor/editor_command.hpp"
#include "i18n/i18n.hpp"
#include "platform/files.hpp"
#include "ui/style/color.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"

namespace skelvane::ui {
namespace {

constexpr Rgba ERROR_COLOUR = rgb(230, 90, 90);

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // Fills the caller's own struct rather than the static one localtime shares between its
    // callers.
    localtime_r(&now, &parts);
    // A time such as 09:05:07 takes eight characters and a terminating zero, so it fits.
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

void delete_copy_folder(const ExternalEdit& edit) {
    // Removes the whole folder that holds the copy, along with anything else in it. Without a
    // local path there is no known folder to remove.
    if (edit.local_path) platform::remove_tree_quietly(edit.local_path->parent_path());
}

std::string file_name_of(const ExternalEdit& edit) {
    return std::string(remote_file_name(edit.remote_path->get()));
}

}  // namespace

// A file whose copy is already on disk is not fetched again: the editor is launched once more on
// that copy. Otherwise a new entry and its task are created.
void open_in_external_editor(std::vector<ExternalEdit>& edits, const std::string& remote_path,
                             const ExternalEditsContext& context) {
    // Finished entries are passed over, so a file whose first download failed can be tried again
    // while its error is still listed.
    auto running = std::ranges::find_if(
        edits, [&](const ExternalEdit& edit) { return !edit.finished && edit.remote_path->get() == remote_path; });
    if (running != edits.end() && running->local_path) {
        (void)editor::launch_external_editor(context.command, *running->local_path);
        return;
    }
    if (!context.start || !context.next_local_id) return;
    ExternalEdit edit;
    edit.id = ++*context.next_local_id;
    // Shared with the job below, so that remap_external_edits can change the path while the task
    // runs.
    edit.remote_path = std::make_shared<editor::SharedPath>(remote_path);
    edit.stop_flag = std::make_shared<std::atomic<bool>>(false);
    edit.status = i18n::tr("Загрузка…");
    // Built before the entry is moved into the list, because the move empties the pointers it
    // copies from.
    editor::ExternalEditJob job{edit.id, edit.remote_path,
                                editor::edit_folder(context.work_dir, context.session_id, edit.id), context.command,
                                edit.stop_flag};
    // The entry is listed before the task starts, so that even the first update finds it.
    edits.push_back(std::move(edit));
    context.start(std::move(job));
}

EditEventResult apply_external_edit_update(std::vector<ExternalEdit>& edits,
                                           const session::events::ExternalEditUpdate& update) {
    using session::events::ExternalEditUpdate;
    auto found = std::ranges::find(edits, update.edit_id, &ExternalEdit::id);
    // The edit was ended while its task still had an update on the way.
    if (found == edits.end()) return {};
    ExternalEdit& edit = *found;
    EditEventResult result;
    if (const auto* opened = std::get_if<ExternalEditUpdate::Opened>(&update.update)) {
        // From here on the panel offers to open the copy again, and a failure no longer finishes
        // the edit.
        edit.local_path = opened->local_path;
        edit.status = i18n::tr("Открыт, ожидание сохранения");
        edit.error = false;
    } else if (std::holds_alternative<ExternalEditUpdate::Uploaded>(update.update)) {
        edit.status = i18n::tr("Загружено на сервер ({time})", {{"time", local_time_now()}});
        edit.error = false;
        result.refresh_listing = true;
        result.notice =
            session::Notice{i18n::tr("{name}: изменения загружены на сервер", {{"name", file_name_of(edit)}}), false};
    } else if (const auto* failed = std::get_if<ExternalEditUpdate::Failed>(&update.update)) {
        edit.status = i18n::tr("Ошибка: {e}", {{"e", failed->message}});
        edit.error = true;
        // With no local copy there is nothing to go on with, so a failed download ends the edit.
        // Once the copy exists, a failed upload only shows its error, and a later one can still
        // succeed. A finished entry stays listed until the user dismisses it.
        if (!edit.local_path) edit.finished = true;
        result.notice = session::Notice{fmt::format("{}: {}", quoted_name(file_name_of(edit)), failed->message), true};
    }
    return result;
}

void show_external_edits(std::vector<ExternalEdit>& edits, std::uint64_t session_id, std::string_view command) {
    if (edits.empty()) return;
    const UiPalette palette = ui_palette();
    // Holds the id of the entry to end; erasing waits until the loop over the list is over.
    std::optional<std::uint64_t> finish;
    // The count is part of the visible text, but the identity starts at ###. Going from 2 to 3
    // edits thus changes the heading without resetting whether it is folded.
    const std::string title = i18n::tr("Во внешнем редакторе: {n}", {{"n", std::to_string(edits.size())}}) +
                              fmt::format("###external-{}", session_id);
    ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
    if (ImGui::CollapsingHeader(title.c_str())) {
        for (const ExternalEdit& edit : edits) {
            // Every row has buttons with the same labels; the edit's id tells them apart.
            ImGui::PushID(static_cast<int>(edit.id));
            ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(palette.text));
            ImGui::TextUnformatted(file_name_of(edit).c_str());
            ImGui::PopStyleColor();
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(edit.error ? ERROR_COLOUR : palette.text_muted));
            ImGui::TextUnformatted(edit.status.c_str());
            ImGui::PopStyleColor();
            if (edit.local_path) {
                ImGui::SameLine();
                if (secondary_button(i18n::tr("Открыть снова")).clicked) {
                    if (auto launched = editor::launch_external_editor(command, *edit.local_path); !launched)
                        log::get("skelvane::ui::editor")->warn("{}", launched.error().render());
                }
            }
            ImGui::SameLine();
            Response done = secondary_button(i18n::tr("Завершить"));
            if (done.hovered)
                show_tooltip(i18n::tr("Прекратить отслеживание и удалить локальную копию"));
            if (done.clicked) finish = edit.id;
            ImGui::PopID();
        }
    }
    if (!finish) return;
    auto found = std::ranges::find(edits, *finish, &ExternalEdit::id);
    // Moved out before erasing, since the flag and the local path are still needed afterwards.
    ExternalEdit edit = std::move(*found);
    edits.erase(found);
    // The task is told to stop before its copy is deleted. Setting the flag does not wait for the
    // task.
    edit.stop_flag->store(true);
    delete_copy_folder(edit);
}

// Only signals the tasks. The entries and their local paths remain, so delete_external_copies can
// still find the folders.
void stop_external_edits(std::vector<ExternalEdit>& edits) {
    for (ExternalEdit& edit : edits) edit.stop_flag->store(true);
}

void delete_external_copies(const std::vector<ExternalEdit>& edits) {
    for (const ExternalEdit& edit : edits) delete_copy_folder(edit);
}

void remap_external_edits(std::vector<ExternalEdit>& edits, std::string_view moved, std::string_view to) {
    std::string now;
    for (ExternalEdit& edit : edits)
        if (editor::moved_along(edit.remote_path->get(), moved, to, now)) edit.remote_path->set(now);
}

}  // namespace skelvane::ui
