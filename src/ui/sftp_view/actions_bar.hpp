#pragma once
// The second toolbar row of the files tab: the filter and sort bar on the
// left and, at the right end, the menu that creates folders and files and
// the buttons that act on the selection.
#include <optional>

#include "config/settings.hpp"
#include "session/notice.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// `narrow`: the tab is less than 900 points wide, menu buttons show only
// their glyph. A transfer that cannot ask for its files or folder tells why.
std::optional<session::Notice> files_actions_bar(FilesViewState& view, config::Settings& settings, bool narrow);

}  // namespace skelvane::ui
