/*
 * Takes one session event, finds its kind and updates the file browser's state to match, returning
 * a notice when the user should be told something. Listings and moves are handled here, while
 * drags, commands, transfers and clipboard answers go to their own functions. Changes on the
 * server reach the view by asking for a new listing, whose answer comes back later as another
 * event. Handlers move data out of the event, so it should not be read again afterwards.
 */
#include "ui/sftp_view/apply_sftp_event.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "ui/sftp_view/clipboard_files.hpp"
#include "ui/sftp_view/drag_out.hpp"
#include "ui/sftp_view/helper_commands.hpp"
#include "ui/sftp_view/transfers.hpp"

namespace skelvane::ui {

namespace {

namespace ev = session::events;

std::optional<session::Notice> apply_listing(FilesViewState& view, ev::DirListed& e) {
    view.loading = false;
    view.listed_once = true;
    if (!e.result) {
        // A failed listing puts the path field back to the folder still shown; the entries,
        // selection and filter stay untouched.
        view.path_input = view.current_dir;
        return session::Notice{std::move(e.result.error()), true};
    }
    std::vector<sftp::FileEntry> listing;
    // The listing is moved out only when this event is its sole owner, and copied otherwise so
    // that other holders keep theirs. A null pointer gives an empty folder.
    if (auto& shared = *e.result; shared) listing = shared.use_count() == 1 ? std::move(*shared) : *shared;
    // A refresh of the same folder keeps the filter and whatever is still there: with a and b
    // selected and b gone, a stays selected. Another folder starts with no selection, anchor or
    // filter.
    if (e.path == view.current_dir) {
        // The set views the paths inside listing, so listing must stay unchanged until the
        // selection has been filtered.
        std::unordered_set<std::string_view> listed;
        for (const auto& entry : listing) listed.insert(entry.path);
        std::erase_if(view.selection, [&](const std::string& path) { return !listed.contains(path); });
    } else {
        view.selection.clear();
        view.selection_anchor.reset();
        view.filter.clear();
    }
    // Copied first and moved on the next line; the other order would leave the current folder with
    // a moved-from string.
    view.current_dir = e.path;
    view.path_input = std::move(e.path);
    view.entries = std::move(listing);
    // Counts each applied listing, even one equal to the last; a failed one leaves it alone.
    ++view.listing_generation;
    return std::nullopt;
}

std::optional<session::Notice> apply_moves(FilesViewState& view, const ev::MovedOrCopied& e, const FilesTasks& tasks) {
    // Done even when some moves failed, so entries that stayed behind lose their selection too.
    view.selection.clear();
    forget_moved_copies(view, e.moved);
    clear_thumbnails(view.thumbnails);
    // Properties of something that moved would show where it no longer is.
    if (view.props_dialog && std::ranges::any_of(view.props_dialog->entries, [&](const sftp::FileEntry& entry) {
            return remap_moved_path(e.moved, entry.path).has_value();
        }))
        view.props_dialog.reset();
    refresh_current_dir(view, tasks);
    // A target without a last part, such as the root, is named by its whole path.
    std::string name(remote_file_name(e.target_dir));
    if (name.empty()) name = e.target_dir;
    const std::string n = std::to_string(e.moved.size());
    if (e.failed.empty())
        return session::Notice{
            i18n::tr_args(i18n::tr_plural("{n} объект перемещён в «{dir}»|{n} объекта перемещены в «{dir}»|{n} "
                                          "объектов перемещены в «{dir}»",
                                          e.moved.size()),
                          {{"n", n}, {"dir", name}}),
            false};
    // One failure is enough to make the whole notice an error. It gives both counts but the name
    // and reason of the first failure only.
    return session::Notice{
        i18n::tr("Перемещено: {n}, не удалось: {failed}. {name}: {e}", {{"n", n},
                                                                        {"failed", std::to_string(e.failed.size())},
                                                                        {"name", quoted_name(e.failed.front().first)},
                                                                        {"e", e.failed.front().second}}),
        true};
}

}  // namespace

std::optional<std::string> remap_moved_path(const std::vector<std::pair<std::string, std::string>>& moved,
                                            std::string_view path) {
    for (const auto& [from, to] : moved) {
        if (path == from) return to;
        // The slash test keeps names that merely begin alike apart. With /a/b moved to /x/b,
        // /a/b/c.txt has a slash at position 4 and becomes /x/b/c.txt, while /a/bc does not match.
        if (path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')
            return to + "/" + std::string(path.substr(from.size() + 1));
    }
    return std::nullopt;
}

std::optional<session::Notice> apply_sftp_event(FilesViewState& view, session::SessionEvent& event,
                                                const FilesTasks& tasks) {
    if (auto* ready = std::get_if<ev::SftpReady>(&event)) {
        // The client is in place before the first listing is requested for this view.
        view.sftp = std::move(ready->client);
        view.sftp_opening = false;
        refresh_listing(view, std::move(ready->start_dir), tasks);
        return std::nullopt;
    }
    if (auto* failed = std::get_if<ev::SftpFailed>(&event)) {
        view.sftp_opening = false;
        // Copied, not moved, because the notice below uses the same message.
        view.sftp_error = failed->message;
        return session::Notice{"SFTP: " + failed->message, true};
    }
    if (auto* listed = std::get_if<ev::DirListed>(&event)) {
        auto notice = apply_listing(view, *listed);
        // Starts the postponed refresh once, since exchange clears the flag as it reads it. It
        // comes after the listing is applied, so it asks for the folder now shown, and it also
        // runs when that listing failed.
        if (std::exchange(view.relist_after_listing, false)) refresh_current_dir(view, tasks);
        return notice;
    }
    if (auto* moved = std::get_if<ev::MovedOrCopied>(&event)) return apply_moves(view, *moved, tasks);
    if (auto* ready = std::get_if<ev::DragReady>(&event)) return apply_drag_ready(view, *ready);
    if (auto* done = std::get_if<ev::CommandDone>(&event)) return apply_command_done(view, *done, tasks);
    if (auto* done = std::get_if<ev::TransferDone>(&event)) return apply_transfer_done(view, *done, tasks);
    if (auto* done = std::get_if<ev::OpFinished>(&event)) {
        // The refresh does not depend on the outcome, so a failed operation can still ask for one.
        // An error takes precedence over a message if both are set.
        if (done->refresh) refresh_current_dir(view, tasks);
        if (done->error) return session::Notice{std::move(*done->error), true};
        if (done->message) return session::Notice{std::move(*done->message), false};
        return std::nullopt;
    }
    // A probe's answers count only for the dialog that started it.
    if (auto* props = std::get_if<ev::SftpProps>(&event)) {
        if (view.props_dialog && view.props_dialog->id == props->probe_id) view.props_dialog->info = std::move(props->result);
        return std::nullopt;
    }
    if (auto* details = std::get_if<ev::PropsDetails>(&event)) {
        if (view.props_dialog && view.props_dialog->id == details->probe_id)
            view.props_dialog->report = std::move(details->result);
        return std::nullopt;
    }
    if (auto* copied = std::get_if<ev::ClipboardReady>(&event)) return apply_clipboard_ready(view, *copied);
    return std::nullopt;
}

}  // namespace skelvane::ui
