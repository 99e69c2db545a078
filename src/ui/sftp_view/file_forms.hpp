#pragma once
// The small forms of the files view that change the remote tree: new
// folder, new file, rename, delete and permissions. Each checks its input,
// starts one task and closes; the task's OpFinished refreshes the listing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/notice.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// No error for a name the server may be asked to create; "Недопустимое имя"
// for "", "." and ".."; "Имя не должно содержать «/»" for a '/' or NUL in it.
std::optional<std::string> check_name(std::string_view name);

// "0644  rw-r--r--": the four octal digits and the nine letters.
std::string mode_label(std::uint32_t mode);

// The delete question: the one entry's name, or the number of entries.
std::string delete_question(const std::vector<std::string>& paths);

// The permissions form for `targets`, starting from `mode` & 07777 (0644
// when absent); each target keeps its own set-id and sticky bits.
files_dialog::Chmod chmod_form(const std::vector<sftp::FileEntry>& targets, std::optional<std::uint32_t> mode);

// Draws `view.dialog` as a modal of the session, while there is one: the
// form's buttons, Enter in its name field, Escape and a click on the
// backdrop close it. A name that does not pass `check_name` is the notice.
std::optional<session::Notice> show_files_dialog(FilesViewState& view, const FilesTasks& tasks,
                                                 std::uint64_t session_id);

}  // namespace skelvane::ui
