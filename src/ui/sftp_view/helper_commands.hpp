#pragma once
// The entry actions that run one command on the server (compress, extract,
// folder size, SHA-256): the "🚀 Ещё" submenu that offers them, their start
// and how their outcome reaches the user.
#include <optional>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "ui/sftp_view/files_view_state.hpp"
#include "ui/sftp_view/main_view.hpp"

namespace skelvane::ui {

// Inside the entry's menu: its items for `entry`.
void more_submenu(const sftp::FileEntry& entry, FrameActions& actions);

// Starts it for the entry; nothing without a connection. The frame does not
// wait: CommandDone comes back later.
void start_helper_command(EntryAction action, const sftp::FileEntry& entry, const FilesTasks& tasks);

// CommandDone: the listing refreshed when asked (after a failure too), the
// output on the clipboard when asked, and the notice.
std::optional<session::Notice> apply_command_done(FilesViewState& view, session::events::CommandDone& done,
                                                  const FilesTasks& tasks);

}  // namespace skelvane::ui
