#pragma once
// The properties dialog of the files view: for one entry what the server
// says of it (type, link target, size, permissions, owner, times and, for a
// folder, the size and counts of its contents), for several the numbers of
// folders and files and the size of the files as listed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/notice.hpp"
#include "sftp/props.hpp"
#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

// "1 234 567" with a no-break space between groups of three digits.
std::string group_digits(std::uint64_t n);
// "1023 Б" below 1024, else "1.0 КБ (1 024 Б)".
std::string size_with_bytes(std::uint64_t n);
// "—" when absent; "не менее {n}" when the counting was cut short.
std::string count_text(const files::PropsDetails& report, std::optional<std::uint64_t> count);
// The number, or "?".
std::string id_text(std::optional<std::uint32_t> value);

// Opens the dialog for `entries` (nothing when empty), replacing one that is
// open, whose probe stops. One entry is probed when there is a client: its
// attributes, then the command on the server over `ssh`. The probe's number
// comes from the view's id counter.
void open_properties(FilesViewState& view, std::vector<sftp::FileEntry> entries, std::shared_ptr<ssh::SshSession> ssh,
                     const FilesTasks& tasks);

// Draws `view.props_dialog` as a modal of the session while there is one.
// "Закрыть", Escape and the backdrop close it; "🔒 Права доступа…" closes it
// and opens the permissions form for its entries. The notice is
// "Путь скопирован" after the copy button.
std::optional<session::Notice> show_props_dialog(FilesViewState& view, std::uint64_t session_id);

}  // namespace skelvane::ui
