#pragma once
// The list layout of the files tab: the toolkit's table with a sortable
// header, building only the rows on screen.
#include <vector>

#include "config/settings.hpp"
#include "ui/sftp_view/files_view_state.hpp"
#include "ui/sftp_view/main_view.hpp"

namespace skelvane::ui {

void file_table(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, config::Settings& settings,
                Modifiers modifiers, FrameActions& actions);

}  // namespace skelvane::ui
