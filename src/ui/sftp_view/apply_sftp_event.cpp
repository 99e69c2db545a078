#include "ui/sftp_view/apply_sftp_event.hpp"

#include <algorithm>
#include <unordered_set>

namespace skelvane::ui {

namespace {

namespace ev = session::events;

std::optional<session::Notice> apply_listing(FilesViewState& view, ev::DirListed& e) {
    view.loading = false;
    view.listed_once = true;
    if (!e.result) {
        view.path_input = view.current_dir;
        return session::Notice{std::move(e.result.error()), true};
    }
    std::vector<sftp::FileEntry> listing;
    if (auto& shared = *e.result; shared) listing = shared.use_count() == 1 ? std::move(*shared) : *shared;
    if (e.path == view.current_dir) {
        std::unordered_set<std::string_view> listed;
        for (const auto& entry : listing) listed.insert(entry.path);
        std::erase_if(view.selection, [&](const std::string& path) { return !listed.contains(path); });
    } else {
        view.selection.clear();
        view.selection_anchor.reset();
        view.filter.clear();
    }
    view.current_dir = e.path;
    view.path_input = std::move(e.path);
    view.entries = std::move(listing);
    return std::nullopt;
}

}  // namespace

std::optional<session::Notice> apply_sftp_event(FilesViewState& view, session::SessionEvent& event,
                                                const FilesTasks& tasks) {
    if (auto* ready = std::get_if<ev::SftpReady>(&event)) {
        view.sftp = std::move(ready->client);
        view.sftp_opening = false;
        refresh_listing(view, std::move(ready->start_dir), tasks);
        return std::nullopt;
    }
    if (auto* failed = std::get_if<ev::SftpFailed>(&event)) {
        view.sftp_opening = false;
        view.sftp_error = failed->message;
        return session::Notice{"SFTP: " + failed->message, true};
    }
    if (auto* listed = std::get_if<ev::DirListed>(&event)) return apply_listing(view, *listed);
    return std::nullopt;
}

}  // namespace skelvane::ui
