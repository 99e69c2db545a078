#pragma once
// How the file browser takes in what its tasks report.
#include <optional>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// Applies an SFTP open or listing answer to `view` and starts what follows
// (the first listing); other events are left as they are. Listings apply in
// the order they arrive: the last answer decides the folder shown.
std::optional<session::Notice> apply_sftp_event(FilesViewState& view, session::SessionEvent& event,
                                                const FilesTasks& tasks);

}  // namespace skelvane::ui
