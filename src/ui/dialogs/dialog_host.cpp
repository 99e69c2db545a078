#include "ui/dialogs/dialog_host.hpp"

#include <algorithm>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/dialogs/confirm.hpp"
#include "ui/dialogs/host_results.hpp"
#include "ui/prompts/connect_prompt.hpp"
#include "ui/widgets/modal.hpp"

namespace skelvane::ui {
namespace {

void delete_host_step(DialogHostFrame& frame, DialogHostResult& result) {
    DialogHostState& state = *frame.state;
    if (!state.pending_delete || !frame.hosts || !frame.secrets) return;
    const Uuid id = *state.pending_delete;
    const auto host = std::ranges::find(*frame.hosts, id, &config::HostProfile::id);
    const std::string label = host == frame.hosts->end() ? std::string() : config::host_label(*host);

    DeleteHostDecision decision = DeleteHostDecision::None;
    const ModalResponse response =
        show_modal(modal_backdrop(*ImGui::GetCurrentContext(), window_dialog_id(frame.window_number, "delete-host")),
                   [&] { delete_host_body(label, decision); }, CONFIRM_WIDTH);
    if (decision == DeleteHostDecision::None && response.should_close()) decision = DeleteHostDecision::Cancel;
    if (decision == DeleteHostDecision::None) return;
    state.pending_delete.reset();
    if (decision == DeleteHostDecision::Delete && remove_host(*frame.hosts, *frame.secrets, id))
        result.hosts_changed = true;
}

void close_session_step(DialogHostFrame& frame, DialogHostResult& result) {
    DialogHostState& state = *frame.state;
    if (!state.close_session_request) return;
    const ConfirmOutcome outcome =
        show_confirm(window_dialog_id(frame.window_number, "close-session"), i18n::tr("Закрыть сессию?"),
                     i18n::tr("Есть незавершённые передачи файлов или несохранённые изменения в редакторе."));
    if (outcome == ConfirmOutcome::Open) return;
    const std::uint64_t session = *state.close_session_request;
    state.close_session_request.reset();
    if (outcome == ConfirmOutcome::Confirmed) result.close_session = session;
}

void close_window_step(DialogHostFrame& frame, DialogHostResult& result) {
    DialogHostState& state = *frame.state;
    if (!state.ask_close) return;
    const ConfirmOutcome outcome = show_confirm(
        window_dialog_id(frame.window_number, "close-window"),
        frame.only_window ? i18n::tr("Закрыть Skelvane?") : i18n::tr("Закрыть окно?"),
        i18n::tr("В этом окне есть незавершённые передачи файлов или несохранённые изменения в редакторе."));
    if (outcome == ConfirmOutcome::Open) return;
    state.ask_close = false;
    if (outcome == ConfirmOutcome::Confirmed) {
        state.close_confirmed = true;
        state.close_requested = true;
        result.repaint = true;
    }
}

}  // namespace

void show_prompt_step(std::vector<PromptTab>& tabs) {
    const auto waiting = std::ranges::find_if(tabs, [](const PromptTab& tab) { return tab.prompts && !tab.prompts->empty(); });
    if (waiting == tabs.end()) return;
    session::PromptQueue& queue = *waiting->prompts;
    session::PendingPrompt& front = queue.front();
    if (!front.prompt) {
        queue.pop_front();
        return;
    }
    const session::PromptDecision decision = connect_prompt_window(front, waiting->host_label);
    if (decision == session::PromptDecision::Undecided) return;
    session::answer_prompt(front, decision);
    queue.pop_front();
}

DialogHostResult show_dialogs(DialogHostFrame& frame) {
    DialogHostResult result;
    if (frame.snippets_manager) frame.snippets_manager();
    if (frame.host_editor) frame.host_editor();
    if (frame.state) {
        delete_host_step(frame, result);
        close_session_step(frame, result);
        close_window_step(frame, result);
    }
    if (frame.settings_dialog) frame.settings_dialog();
    show_prompt_step(frame.tabs);
    return result;
}

}  // namespace skelvane::ui
