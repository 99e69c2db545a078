#pragma once
// The close confirmations of the dialog host: a modal question whose answer
// counts only in the frame in which it is given.
#include <cstdint>
#include <string>
#include <string_view>

namespace skelvane::ui {

inline constexpr float CONFIRM_WIDTH = 420.0f;

enum class ConfirmOutcome : std::uint8_t { Open, Confirmed, Cancelled };

// The modal `id` with the generic message body ("Закрыть" confirms,
// "Отмена" cancels). Escape, when this modal is the top-most one, and a
// click on the backdrop cancel.
ConfirmOutcome show_confirm(std::string_view id, std::string_view title, std::string_view body);

// The id of a window's dialog: "window", the window number and a salt.
std::string window_dialog_id(std::uint64_t window_number, std::string_view salt);

}  // namespace skelvane::ui
