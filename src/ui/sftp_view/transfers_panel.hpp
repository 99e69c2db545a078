#pragma once
// The transfers of a files view in its bottom bar: the status text, one chip
// per transfer as far as the width allows, and a button that opens the
// "Все передачи" popup with a card per transfer, its cancel button and
// "Очистить завершённые". Drawn anew every frame from the rows; only the
// popup's open state lives in the toolkit, under an id of the session.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

inline constexpr float TRANSFER_CHIP_WIDTH = 160.0f;
inline constexpr float TRANSFER_CHIP_HEIGHT = 24.0f;
inline constexpr float TRANSFERS_POPUP_WIDTH = 420.0f;

// How the strip shares `avail` points: the status text gets its room first
// (it is `status` wide; elided when even the status and the button do not
// fit, left out below 40 points), then the chips that fit (the button text
// for a partial list is `w_some` wide, for the whole list `w_all`): the chips
// left out are all in the popup, the status is nowhere else.
struct StripLayout {
    std::size_t chips = 0;
    float button_width = 0.0f;
    float status_width = 0.0f;
    bool operator==(const StripLayout&) const = default;
};
StripLayout strip_layout(float avail, float spacing, float w_some, float w_all, std::size_t rows, float status);

// Rows that failed without being cancelled.
std::size_t failed_transfers(const std::vector<sftp::Transfer>& rows);
// Indices of the rows in display order: running, failed, then finished and
// cancelled ones; the newest first within each.
std::vector<std::size_t> transfer_display_order(const std::vector<sftp::Transfer>& rows);

// Removes every row that no longer runs, keeping the order of the others.
void clear_finished_transfers(FilesViewState& view);

// The strip, `avail` points wide, in the current row; the popup when open.
void transfers_strip(FilesViewState& view, std::string_view status_text, float avail, std::uint64_t session_id);

}  // namespace skelvane::ui
