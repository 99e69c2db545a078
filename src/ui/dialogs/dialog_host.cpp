/*
 * Runs one frame of a window's dialogs. A step whose optional or flag is unset, or whose needed
 * pointer is null, returns without drawing; otherwise it draws its dialog and, once the user has
 * decided, clears that state so the dialog is gone in the next frame. Lists, settings and secrets
 * are changed in place through the pointers in the frame, and what is left for the caller is
 * collected in one DialogHostResult. Several dialogs can be open together, as no step waits for
 * another.
 */
#include "ui/dialogs/dialog_host.hpp"

#include <algorithm>
#include <utility>

#include <imgui.h>

#include "config/config_files.hpp"
#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/dialogs/confirm.hpp"
#include "ui/home/host_actions.hpp"
#include "ui/home/saved_host_prompt.hpp"
#include "ui/prompts/connect_prompt.hpp"
#include "ui/settings/settings_dialog.hpp"

namespace skelvane::ui {
namespace {

ImGuiContext& gui() { return *ImGui::GetCurrentContext(); }

AppNotice error_notice(std::string text) { return AppNotice{.message = std::move(text), .error = true}; }

void snippets_manager_step(const DialogHostFrame& frame, DialogHostResult& result) {
    const SharedDialogs& shared = frame.shared;
    // The edit is shared between windows, so without the owner test two windows would draw it and
    // both could decide it.
    if (!shared.snippets_edit || !*shared.snippets_edit || shared.snippets_owner != frame.window_number) return;
    auto decided = snippets::show_snippets_manager(gui(), **shared.snippets_edit);
    if (!decided) return;
    // Save and cancel both close the manager. The list to keep comes from `decided`, so the edit
    // can go first.
    shared.snippets_edit->reset();
    if (!decided->save || !shared.snippets) return;
    *shared.snippets = std::move(decided->snippets);
    // By now the library in memory is replaced and the manager closed; a failed write adds a
    // notice and rolls nothing back.
    if (auto written = config::save_snippets(shared.config_folder, *shared.snippets); !written)
        result.notices.push_back(
            error_notice(i18n::tr("Не удалось сохранить сниппеты: {e}", {{"e", written.error().render()}})));
}

void host_editor_step(const DialogHostFrame& frame, DialogHostResult& result) {
    const SharedDialogs& shared = frame.shared;
    auto* dialog = frame.window.host_dialog;
    if (!dialog || !*dialog || !shared.hosts || !shared.secrets) return;
    const std::vector<std::string> groups = home::existing_groups(*shared.hosts);
    home::HostDialogFrame decided = home::show_host_dialog(gui(), **dialog, groups, *shared.secrets);
    // Taken before cancel and save are looked at, so a notice is reported even in a frame where
    // the dialog stays open.
    if (decided.notice) result.notices.push_back(error_notice(std::move(*decided.notice)));
    if (decided.cancel) {
        dialog->reset();
        return;
    }
    if (!decided.save) return;
    dialog->reset();
    // Copied here because the save itself is moved away in the next statement, while the result
    // still needs the profile.
    config::HostProfile saved = decided.save->profile;
    for (std::string& text : home::apply_host_save(*shared.hosts, *shared.secrets, std::move(*decided.save)))
        result.notices.push_back(error_notice(std::move(text)));
    result.saved_host = std::move(saved);
    // Set even when the loop above reported failures, so the caller writes the list either way.
    result.hosts_changed = true;
}

void delete_host_step(const DialogHostFrame& frame, DialogHostResult& result) {
    const SharedDialogs& shared = frame.shared;
    auto* pending = frame.window.pending_delete;
    if (!pending || !*pending || !shared.hosts || !shared.secrets) return;
    // A copy, since the reset below destroys the value inside the optional before the deletion
    // uses it.
    const Uuid id = **pending;
    const auto decision =
        home::show_delete_host_confirm(gui(), frame.window_number, home::pending_delete_label(*shared.hosts, id));
    if (!decision) return;
    pending->reset();
    // The deletion runs only for the Delete decision, and the list counts as changed only if the
    // deletion returns true.
    if (*decision == home::DeleteDecision::Delete && home::delete_saved_host(*shared.hosts, *shared.secrets, id))
        result.hosts_changed = true;
}

void close_session_step(const DialogHostFrame& frame, DialogHostResult& result) {
    auto* request = frame.window.close_session_request;
    if (!request || !*request) return;
    // The salt differs from the one in close_window_step, so both questions can be open in one
    // window without sharing an id.
    const ConfirmOutcome outcome =
        show_confirm(window_dialog_id(frame.window_number, "close-session"), i18n::tr("Закрыть сессию?"),
                     i18n::tr("Есть незавершённые передачи файлов или несохранённые изменения в редакторе."));
    if (outcome == ConfirmOutcome::Open) return;
    // Read before the reset, which would leave nothing to hand to the caller. A cancel drops the
    // request and reports no session.
    const std::uint64_t session = **request;
    request->reset();
    if (outcome == ConfirmOutcome::Confirmed) result.close_session = session;
}

void close_window_step(const DialogHostFrame& frame, DialogHostResult& result) {
    const WindowDialogs& window = frame.window;
    if (!window.ask_close || !*window.ask_close) return;
    const ConfirmOutcome outcome = show_confirm(
        window_dialog_id(frame.window_number, "close-window"),
        frame.only_window ? i18n::tr("Закрыть Skelvane?") : i18n::tr("Закрыть окно?"),
        i18n::tr("В этом окне есть незавершённые передачи файлов или несохранённые изменения в редакторе."));
    if (outcome == ConfirmOutcome::Open) return;
    *window.ask_close = false;
    if (outcome != ConfirmOutcome::Confirmed) return;
    // A cancel has already left with just ask_close lowered. Either pointer may be null, and the
    // other flag is still raised.
    if (window.close_confirmed) *window.close_confirmed = true;
    if (window.close_requested) *window.close_requested = true;
    result.repaint = true;
}

void settings_step(const DialogHostFrame& frame, DialogHostResult& result) {
    const SharedDialogs& shared = frame.shared;
    if (!shared.settings_edit || !*shared.settings_edit || !shared.settings ||
        shared.settings_owner != frame.window_number)
        return;
    const std::string footer = shared.config_folder.string();
    const auto decision =
        settings::show_settings_dialog(gui(), **shared.settings_edit, shared.system_locale, footer);
    if (!decision) return;
    // Moved out before the reset ends the edit; when the decision is not Save, this copy is simply
    // dropped.
    config::Settings edited = std::move(**shared.settings_edit);
    shared.settings_edit->reset();
    if (*decision != settings::SettingsDecision::Save) return;
    config::Settings sanitized = config::sanitize_settings(std::move(edited));
    // Compared while the applied settings still hold the old number. The sanitized value counts:
    // going from 1000 to 5000 reports 5000, but an edit that sanitizing brings back to 1000
    // reports nothing.
    if (sanitized.scrollback_lines != shared.settings->scrollback_lines) result.scrollback = sanitized.scrollback_lines;
    *shared.settings = std::move(sanitized);
    result.settings_saved = true;
}

}  // namespace

// The queue is borrowed by address while the label and id are held by value, so the session must
// stay where it is as long as the tab is in use.
PromptTab prompt_tab(Session& session) {
    return PromptTab{&session.prompts, config::host_label(session.profile), session.profile.id};
}

void show_prompt_step(std::vector<PromptTab>& tabs, const std::vector<config::HostProfile>* hosts) {
    const auto waiting =
        std::ranges::find_if(tabs, [](const PromptTab& tab) { return tab.prompts && !tab.prompts->empty(); });
    if (waiting == tabs.end()) return;
    session::PromptQueue& queue = *waiting->prompts;
    session::PendingPrompt& front = queue.front();
    // Dropping the entry uses up this call: the next prompt, in this tab or another, is shown in
    // the next frame.
    if (!front.prompt) {
        queue.pop_front();
        return;
    }
    if (hosts) home::limit_remember_to_saved_hosts(front, *hosts, waiting->host_id);
    const session::PromptDecision decision = connect_prompt_window(front, waiting->host_label);
    if (decision == session::PromptDecision::Undecided) return;
    // `front` refers into the queue, so the answer has to be sent before the entry is popped.
    session::answer_prompt(front, decision);
    queue.pop_front();
}

DialogHostResult show_dialogs(DialogHostFrame& frame) {
    DialogHostResult result;
    snippets_manager_step(frame, result);
    host_editor_step(frame, result);
    delete_host_step(frame, result);
    close_session_step(frame, result);
    close_window_step(frame, result);
    settings_step(frame, result);
    // Reads the hosts list after the editor and deletion steps, so their changes already count for
    // the "remember" limit. With a null list that limit is skipped.
    show_prompt_step(frame.tabs, frame.shared.hosts);
    return result;
}

}  // namespace skelvane::ui
