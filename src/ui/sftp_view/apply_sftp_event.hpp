#pragma once
// How the file browser takes in what its tasks report.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// Applies an SFTP open or listing answer to `view` and starts what follows
// (the first listing); other events are left as they are. Listings apply in
// the order they arrive: the last answer decides the folder shown.
// Where `path` is after the moves (old, new): the first pair that is the
// path itself or a folder above it decides; absent when none.
std::optional<std::string> remap_moved_path(const std::vector<std::pair<std::string, std::string>>& moved,
                                            std::string_view path);

std::optional<session::Notice> apply_sftp_event(FilesViewState& view, session::SessionEvent& event,
                                                const FilesTasks& tasks);

}  // namespace skelvane::ui
