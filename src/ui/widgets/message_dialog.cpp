#include "ui/widgets/message_dialog.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

void message_dialog(const MessageDialog& dialog) {
    dialog_title(dialog.title);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(dialog.message.data(), dialog.message.data() + dialog.message.size());
    ImGui::PopTextWrapPos();

    // Right to left: the confirming button is always the right-most.
    const std::string close = i18n::tr("Закрыть");
    const std::string cancel = i18n::tr("Отмена");
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float close_width = button_width(close);
    const float cancel_width = button_width(cancel);
    const float row_y = ImGui::GetCursorScreenPos().y;

    ImGui::SetCursorScreenPos(ImVec2(right - close_width, row_y));
    if (secondary_button(close).clicked && dialog.answer) *dialog.answer = MessageAnswer::Confirm;
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(right - close_width - spacing - cancel_width, row_y));
    if (secondary_button(cancel).clicked && dialog.answer) *dialog.answer = MessageAnswer::Cancel;
}

}  // namespace skelvane::ui
