/*
 * Shows a confirm-or-cancel question as a modal and turns what the user did in this frame into an
 * outcome; a helper builds dialog ids that differ between windows.
 */
#include "ui/dialogs/confirm.hpp"

#include <optional>

#include <imgui.h>

#include "ui/widgets/message_dialog.hpp"
#include "ui/widgets/modal.hpp"

namespace skelvane::ui {

ConfirmOutcome show_confirm(std::string_view id, std::string_view title, std::string_view body) {
    std::optional<MessageAnswer> answer;
    const ModalResponse response = show_modal(
        modal_backdrop(*ImGui::GetCurrentContext(), id),
        [&] { message_dialog(MessageDialog{.title = title, .message = body, .answer = &answer}); }, CONFIRM_WIDTH);
    // An answer comes before the modal's own closing, so confirming is not mistaken for dismissing
    // it.
    if (answer) return *answer == MessageAnswer::Confirm ? ConfirmOutcome::Confirmed : ConfirmOutcome::Cancelled;
    return response.should_close() ? ConfirmOutcome::Cancelled : ConfirmOutcome::Open;
}

std::string window_dialog_id(std::uint64_t window_number, std::string_view salt) {
    return "window-" + std::to_string(window_number) + "-" + std::string(salt);
}

}  // namespace skelvane::ui
