/*
 * Starts the browser's SFTP work and computes which entries are shown or selected. The starting
 * functions mark the view first and then spawn a detached coroutine, so they return before there
 * is a result. `loading` and `path_input` together tell which folder was asked for, and
 * relist_current_dir relies on that pair. The entry functions read the listing without changing
 * it.
 */
#include "ui/sftp_view/files_view_state.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>

#include "core/text.hpp"
#include "core/text_order.hpp"
#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::ui {

FilesViewState::FilesViewState(const config::HostProfile& profile) : start_dir(std::string(trim_white_space(profile.remote_dir))) {}

// Entries, current folder, selection and filter stay as they were. Clearing listed_once makes
// files_main_view show its loading placeholder in place of the old entries.
void FilesViewState::reset() {
    cancel_running_transfers(*this);
    // Its answer belongs to the old connection and never arrives.
    if (drag_prep) drag_prep->progress->cancelled = true;
    drag_prep.reset();
    sftp.reset();
    sftp_opening = false;
    sftp_error.reset();
    loading = false;
    relist_after_listing = false;
    listed_once = false;
    first_listing_since.reset();
    clear_thumbnails(thumbnails);
    dialog.reset();
}

void start_sftp(FilesViewState& view, std::shared_ptr<ssh::SshSession> ssh, const FilesTasks& tasks) {
    if (!ssh || view.sftp || view.sftp_opening) return;
    // Set before the coroutine starts, so the calls of the following frames do nothing.
    view.sftp_opening = true;
    view.sftp_error.reset();
    // The exchange empties start_dir as the open begins, so a retry after a failed first open asks
    // with an empty path.
    asio::co_spawn(tasks.executor, session::open_sftp(tasks.sink, std::move(ssh), std::exchange(view.start_dir, {})),
                   asio::detached);
}

void refresh_listing(FilesViewState& view, std::string path, const FilesTasks& tasks) {
    if (!view.sftp) return;
    view.loading = true;
    // Copied before `path` is moved into the task below.
    view.path_input = path;
    asio::co_spawn(tasks.executor, session::list_folder_task(tasks.sink, view.sftp, std::move(path)), asio::detached);
}

void refresh_current_dir(FilesViewState& view, const FilesTasks& tasks) { refresh_listing(view, view.current_dir, tasks); }

// `loading` alone is not enough: while "/b" is being listed and "/a" is still current, a change in
// "/a" starts its own listing at once.
void relist_current_dir(FilesViewState& view, const FilesTasks& tasks) {
    if (view.loading && view.path_input == view.current_dir)
        view.relist_after_listing = true;
    else
        refresh_current_dir(view, tasks);
}

void go_home(FilesViewState& view, const FilesTasks& tasks) {
    if (!view.sftp) return;
    view.loading = true;
    asio::co_spawn(tasks.executor, session::go_home_task(tasks.sink, view.sftp), asio::detached);
}

std::uint64_t take_transfer_id(FilesViewState& view) { return ++view.next_transfer_id; }

void cancel_running_transfers(FilesViewState& view) {
    for (auto& row : view.transfers) {
        if (!std::holds_alternative<sftp::TransferRunningState>(row.state)) continue;
        if (row.progress) row.progress->cancelled = true;
        // The answer of its task belongs to a connection that is gone and
        // never arrives: the row ends here.
        row.state = sftp::TransferFailedState{i18n::tr("Отменено")};
    }
}

bool has_running_transfers(const FilesViewState& view) {
    return std::ranges::any_of(view.transfers, [](const sftp::Transfer& row) {
        return std::holds_alternative<sftp::TransferRunningState>(row.state);
    });
}

// The pointers lead into view.entries and end with that listing. An empty filter skips the name
// test altogether.
std::vector<const sftp::FileEntry*> filter_entries(const FilesViewState& view, bool show_hidden) {
    const std::string needle = view.filter.empty() ? std::string() : lower_full(view.filter);
    std::vector<const sftp::FileEntry*> kept;
    kept.reserve(view.entries.size());
    for (const auto& entry : view.entries) {
        if (!passes_hidden_rule(entry, show_hidden)) continue;
        if (!needle.empty() && lower_full(entry.name).find(needle) == std::string::npos) continue;
        kept.push_back(&entry);
    }
    return kept;
}

// Generation, address and size identify the listing for the cache. Editing an entry in place
// alters none of them, so such an edit must raise listing_generation to be seen.
const std::vector<sftp::FileEntry>& visible_entries(FilesViewState& view, const config::Settings& settings) {
    return view.visible.get(view.entries, {view.listing_generation, view.entries.data(), view.entries.size()}, settings,
                            view.filter);
}

// Walks the whole listing, so selected entries that the filter hides are included.
std::vector<sftp::FileEntry> selected_entries(const FilesViewState& view) {
    std::vector<sftp::FileEntry> out;
    for (const auto& entry : view.entries)
        if (view.selection.contains(entry.path)) out.push_back(entry);
    return out;
}

}  // namespace skelvane::ui
