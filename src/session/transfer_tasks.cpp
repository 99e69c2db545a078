/*
 * Carries out a session's file transfers over SFTP and reports how each ended as an event in the
 * sink. Single downloads, with or without a completion hook, share download_and_report; copies for
 * another window and for a drag share staged_copies, which fills a staging folder entry by entry.
 * The clipboard copy runs its own loop so that it can reuse earlier local copies. Errors are
 * rendered to text before they go into an event, and creating staging folders and stamping local
 * copies go through runtime::run_blocking.
 */
#include <functional>

#include "i18n/i18n.hpp"
#include "runtime/blocking.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/client.hpp"
#include "sftp/download.hpp"
#include "sftp/paths.hpp"
#include "sftp/remote_files.hpp"
#include "sftp/upload.hpp"

namespace skelvane::session {
namespace {

namespace fs = std::filesystem;

template <class T>
TextResult<T> as_text(Result<T> result) {
    if (result) return std::move(*result);
    return std::unexpected(result.error().render());
}

// A transfer cancelled while its work failed for another reason (the
// connection was shut down under it) ends as cancelled.
std::string failure_text(const Error& error, const sftp::TransferProgress& progress) {
    if (auto ok = sftp::check_cancelled(progress); !ok) return ok.error().render();
    return error.render();
}

asio::awaitable<Status> make_staging(fs::path folder) {
    // Captures `folder` by reference, which holds because it is a by-value parameter: it lives in
    // this coroutine's frame until the awaited call has finished.
    std::function<Status()> create = [&] { return files::create_staging_folder(folder); };
    co_return co_await runtime::run_blocking(std::move(create));
}

// Where the entries go in `folder`, one each.
std::vector<fs::path> targets_in(const fs::path& folder, const std::vector<sftp::FileEntry>& entries) {
    std::vector<std::string> remotes;
    for (const auto& entry : entries) remotes.push_back(entry.path);
    // The order is kept: targets[i] is the place for entries[i], and the callers pair the two by
    // index.
    return sftp::local_targets(folder, remotes);
}

// Makes the staging folder, then downloads each entry into it, in order;
// the first failure ends it.
asio::awaitable<Result<std::vector<fs::path>>> staged_copies(std::shared_ptr<sftp::SftpClient> client,
                                                             const std::vector<sftp::FileEntry>& entries,
                                                             fs::path folder,
                                                             std::shared_ptr<sftp::TransferProgress> progress) {
    // The folder has to exist before the first download writes into it. `entries` is only a
    // reference, so the caller must keep it alive until this coroutine ends; both callers hold it
    // in their own frames.
    if (auto made = co_await make_staging(folder); !made) co_return std::unexpected(std::move(made.error()));
    auto targets = targets_in(folder, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto done = co_await sftp::download_paths(client, entries[i].path, targets[i], progress);
        // Copies finished before the failure stay in the folder, since nothing here removes them.
        // Their paths are not returned.
        if (!done) co_return std::unexpected(std::move(done.error()));
    }
    co_return targets;
}

// `done` learns the outcome before TransferDone is sent.
asio::awaitable<void> download_and_report(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string remote,
                                          fs::path local, std::function<void(std::optional<std::string>)> done,
                                          std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id) {
    // `local` is copied and `progress` is kept because both are needed afterwards, for the success
    // text and for telling a cancelled transfer from a failed one.
    auto fetched = co_await sftp::download_paths(std::move(client), std::move(remote), local, progress);
    std::optional<std::string> error;
    if (!fetched) error = failure_text(fetched.error(), *progress);
    // The hook is optional: download_task passes an empty one. It receives nothing on success and
    // the error text otherwise.
    if (done) done(error);
    // The empty error is only a starting value; both branches below replace it.
    events::TransferDone event{std::unexpected(std::string()), id};
    if (error)
        event.result = std::unexpected(*error);
    else
        event.result = i18n::tr("Сохранено: {path}", {{"path", local.string()}});
    sink.send(std::move(event));
}

}  // namespace

asio::awaitable<void> upload_paths(EventSink sink, std::shared_ptr<sftp::SftpClient> client, fs::path local,
                                   std::string remote_dir, std::string name,
                                   std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id,
                                   std::shared_ptr<files::StagingGuard> staging_guard) {
    // `remote_dir` and `progress` are passed as copies, since the texts below still use them.
    auto done = co_await sftp::upload_into(std::move(client), std::move(local), remote_dir, progress);
    events::TransferDone event{std::unexpected(std::string()), id};
    if (done)
        event.result = i18n::tr("{name} загружен в {dir}", {{"name", name}, {"dir", remote_dir}});
    else
        event.result = std::unexpected(failure_text(done.error(), *progress));
    sink.send(std::move(event));
    // The guard is held until the upload has ended and its event is sent, so files it keeps in a
    // staging folder are there for the whole read. Only this task's reference is dropped, and a
    // null guard is fine.
    staging_guard.reset();
}

asio::awaitable<void> download_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string remote,
                                    fs::path local, std::shared_ptr<sftp::TransferProgress> progress,
                                    std::uint64_t id) {
    co_await download_and_report(std::move(sink), std::move(client), std::move(remote), std::move(local), {},
                                 std::move(progress), id);
}

asio::awaitable<void> cross_window_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                             std::vector<sftp::FileEntry> entries, std::string target_dir,
                                             std::shared_ptr<files::StagingGuard> staging_guard,
                                             std::uint64_t target_session,
                                             std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id) {
    // `staging_guard` must not be null here, as its folder is where the copies go.
    auto copies = co_await staged_copies(std::move(client), entries, staging_guard->folder, std::move(progress));
    if (!copies) {
        // On failure no CrossWindowCopy follows, and this task's hold on the staging folder ends
        // with the coroutine.
        sink.send(events::TransferDone{std::unexpected(copies.error().render()), id});
        co_return;
    }
    // This ends the download half under its own `id`; the event after it passes the copies on to
    // the target session.
    sink.send(events::TransferDone{i18n::tr("Скачано для копирования: {n}", {{"n", std::to_string(copies->size())}}), id});
    std::vector<std::string> paths;
    for (const auto& p : *copies) paths.push_back(p.string());
    // The guard travels inside the event, so the staging folder is still held after this task has
    // returned and the receiver can read the paths.
    sink.send(events::CrossWindowCopy{std::move(target_dir), std::move(paths), std::move(staging_guard), target_session});
}

asio::awaitable<void> clipboard_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, fs::path staging,
                                          std::vector<sftp::FileEntry> entries, CopyCache cache,
                                          std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id) {
    // `made` carries the outcome of the whole task: first of creating the folder, then of the
    // latest download. The loop stops as soon as it holds an error.
    auto made = co_await make_staging(staging);
    // Targets are worked out for all entries, also those that turn out to be cached, so that the
    // index i fits both lists.
    const auto targets = targets_in(staging, entries);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < entries.size() && made; ++i) {
        const auto& entry = entries[i];
        // Folders are downloaded again each time, because a folder's own time and size do not show
        // a change deeper inside it.
        if (!entry.is_dir) {
            auto cached = cache.find(entry.path);
            // A cached copy counts only if it passes the check against the time and size the
            // server lists now. Its old path is then offered and nothing is written to targets[i].
            if (cached != cache.end() && files::copy_is_current(cached->second, {entry.mtime, entry.size})) {
                paths.push_back(cached->second.local_path.string());
                continue;
            }
        }
        made = co_await sftp::download_paths(client, entry.path, targets[i], progress);
        if (made) paths.push_back(targets[i].string());
    }
    events::ClipboardReady event{std::move(paths), id};
    // Replaces the paths gathered so far: if the second of three entries fails, the first one's
    // path is dropped and the event carries just the error.
    if (!made) event.result = std::unexpected(made.error().render());
    sink.send(std::move(event));
}

asio::awaitable<void> drag_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, fs::path staging,
                                     std::vector<sftp::FileEntry> entries,
                                     std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id) {
    auto copies = co_await staged_copies(std::move(client), entries, staging, std::move(progress));
    events::DragReady event{std::unexpected(std::string()), id};
    if (!copies) {
        event.result = std::unexpected(copies.error().render());
    } else {
        auto records = std::make_shared<std::vector<files::DragCopy>>();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::optional<sftp::FileStamp> stamp;
            // A folder gets no stamp, and the missing stamp also makes the loop below skip it.
            if (!entries[i].is_dir) stamp = sftp::FileStamp{entries[i].mtime, entries[i].size};
            records->push_back({entries[i].path, (*copies)[i], stamp, std::nullopt});
        }
        // The copies as they are now: one changed later is not reused.
        std::function<void()> stamp_copies = [&records] {
            for (auto& record : *records)
                if (record.stamp) record.local_stamp = files::local_stamp(record.local_path);
        };
        // The lambda refers to `records`, so it has to finish before the pointer is moved into the
        // event.
        co_await runtime::run_blocking(std::move(stamp_copies));
        event.result = std::move(records);
    }
    sink.send(std::move(event));
}

asio::awaitable<void> drop_fetch_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string remote,
                                      fs::path local, std::function<void(std::optional<std::string>)> done,
                                      std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id) {
    co_await download_and_report(std::move(sink), std::move(client), std::move(remote), std::move(local),
                                 std::move(done), std::move(progress), id);
}

asio::awaitable<void> move_entries_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                        std::vector<sftp::FileEntry> entries, std::string target_dir) {
    events::MovedOrCopied event{target_dir, {}, {}};
    for (auto& entry : entries) {
        // An entry already in the target folder is skipped and appears in neither list: moving
        // /a/x to /a does nothing. The test compares strings, so `target_dir` must be spelled the
        // way remote_parent spells it.
        if (sftp::remote_parent(entry.path) == target_dir) continue;
        auto to = sftp::join_remote_path(target_dir, entry.name);
        // A failed rename does not stop the loop; the event lists what moved and what did not. The
        // path is passed as a copy because the event needs it afterwards.
        auto moved = co_await sftp::rename_no_overwrite(client, entry.path, to);
        if (moved)
            event.moved.emplace_back(std::move(entry.path), std::move(to));
        else
            event.failed.emplace_back(std::move(entry.name), moved.error().render());
    }
    sink.send(std::move(event));
}

}  // namespace skelvane::session
