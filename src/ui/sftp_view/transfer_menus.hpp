#pragma once
// The toolbar's ways to start transfers: the "⬆ Загрузить" menu (files or a
// folder from the desktop's picker) and the button that downloads the
// selection into a folder the user picks.
#include <optional>

#include "session/notice.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// The menu button, "⬆" alone when `narrow`.
std::optional<session::Notice> upload_menu_button(FilesViewState& view, bool narrow);
// "⬇", greyed while nothing is selected.
std::optional<session::Notice> download_selection_button(FilesViewState& view);
// The width both take in a row, with the spacing between them.
float transfer_buttons_width(bool narrow);

}  // namespace skelvane::ui
