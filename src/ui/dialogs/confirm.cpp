#include "ui/dialogs/confirm.hpp"

#include <optional>

#include <imgui.h>

#include "i18n/i18n.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/message_dialog.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
ConfirmOutcome show_confirm(std::string_view id, std::string_view title, std::string_view body) {
    std::optional<MessageAnswer> answer;
    const ModalResponse response = show_modal(
        modal_backdrop(*ImGui::GetCurrentContext(), id),
        [&] { message_dialog(MessageDialog{.title = title, .message = body, .answer = &answer}); }, CONFIRM_WIDTH);
    if (answer) return *answer == MessageAnswer::Confirm ? ConfirmOutcome::Confirmed : ConfirmOutcome::Cancelled;
    return response.should_close() ? ConfirmOutcome::Cancelled : ConfirmOutcome::Open;
}

std::string window_dialog_id(std::uint64_t window_number, std::string_view salt) {
    return "window" + std::to_string(window_number) + "-" + std::string(salt);
}

void delete_host_body(std::string_view host_label, DeleteHostDecision& decision) {
    dialog_title(i18n::tr("Удалить хост?"));
    const std::string text = i18n::tr("«{name}» и сохранённые для него пароли будут удалены.", {{"name", std::string(host_label)}});
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    add_space(8.0f);
    if (danger_button(i18n::tr("Удалить")).clicked) decision = DeleteHostDecision::Delete;
    ImGui::SameLine();
    if (secondary_button(i18n::tr("Отмена")).clicked) decision = DeleteHostDecision::Cancel;
}

}  // namespace skelvane::ui
