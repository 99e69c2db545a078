#pragma once
// The second toolbar row's filter and sort bar: the filter field, the
// hidden-files box, list or tiles, and the sort menu.
#include "config/settings.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// Changes the view's filter and this frame's copy of the settings.
void filter_bar(FilesViewState& view, config::Settings& settings);

}  // namespace skelvane::ui
