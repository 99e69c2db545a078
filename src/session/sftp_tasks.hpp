#pragma once
// The file browser's SFTP tasks: each runs on the I/O runtime with its own
// handle to the session's client (or connection) and ends by sending exactly
// one event. The changes to the remote tree end with OpFinished (refresh
// true), a helper command with CommandDone.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "session/event_sink.hpp"
#include "sftp/file_entry.hpp"
#include "sftp/helper_commands.hpp"
#include "sftp/remote_command.hpp"
#include "sftp/staging.hpp"
#include "sftp/transfer.hpp"

namespace skelvane::ssh {
class SshSession;
}
namespace skelvane::sftp {
class SftpClient;
}

namespace skelvane::session {

// Opens the session's SFTP client and resolves the start folder (the home
// folder when `start_dir` is empty or cannot be resolved): SftpReady or
// SftpFailed.
asio::awaitable<void> open_sftp(EventSink sink, std::shared_ptr<ssh::SshSession> ssh, std::string start_dir);

// DirListed with `path` unchanged.
asio::awaitable<void> list_folder_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path);

// DirListed of the home folder, or OpFinished without refresh when the home
// folder cannot be resolved.
asio::awaitable<void> go_home_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client);

// Optional success text of OpFinished; the browser gives none.
using SuccessText = std::optional<std::string>;

// Never replaces anything at `to`. On success OpFinished names the rename
// (`renamed`), so that what was open under the old path follows it.
asio::awaitable<void> rename_entry_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string from,
                                        std::string to, SuccessText message = {});
// Each path with everything below it, in order; the first failure stops.
asio::awaitable<void> delete_entries_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                          std::vector<std::string> paths, SuccessText message = {});
// Each path gets its own mode; only its permission bits (& 07777) are set.
// The first failure stops.
using PathModes = std::vector<std::pair<std::string, std::uint32_t>>;
asio::awaitable<void> set_permissions_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, PathModes targets,
                                           SuccessText message = {});
asio::awaitable<void> create_folder_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path,
                                         SuccessText message = {});
// Fails on an existing file, which stays as it is.
asio::awaitable<void> create_file_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path,
                                       SuccessText message = {});

struct RemoteCommand {
    std::string command;  // built with shell_quote by the caller
    std::string title;    // translated
    std::string name;     // the entry's name
    bool copy_output = false;
    bool refresh = false;
    sftp::CommandOutput output = sftp::CommandOutput::Text;
};
// CommandDone labelled "{title}: {name}": on exit status 0 the trimmed
// output (its first MiB) read as `output` says, else "команда завершилась с
// кодом {code}: {output}".
asio::awaitable<void> run_remote_command(EventSink sink, std::shared_ptr<ssh::SshSession> ssh, RemoteCommand command);

// ---- transfers: each ends with the event of its row (TransferDone,
// ClipboardReady or DragReady with `id`) ----

// One local path into `remote_dir`: "{name} загружен в {dir}". `name` is the
// last component of `local` as shown. The staging guard is let go after the
// event.
asio::awaitable<void> upload_paths(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                   std::filesystem::path local, std::string remote_dir, std::string name,
                                   std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id,
                                   std::shared_ptr<files::StagingGuard> staging_guard = nullptr);

// `remote` to exactly `local`, a target of sftp::local_targets:
// "Сохранено: {path}".
asio::awaitable<void> download_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string remote,
                                    std::filesystem::path local, std::shared_ptr<sftp::TransferProgress> progress,
                                    std::uint64_t id);

// The entries into the guard's staging folder: TransferDone with
// "Скачано для копирования: {n}", then CrossWindowCopy for the receiving
// session; only TransferDone on failure.
asio::awaitable<void> cross_window_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                             std::vector<sftp::FileEntry> entries, std::string target_dir,
                                             std::shared_ptr<files::StagingGuard> staging_guard,
                                             std::uint64_t target_session,
                                             std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id);

// Local copies for the clipboard, reusing an earlier copy of a file while the
// remote size and time and the copy's own size and time are unchanged (never
// for a folder): ClipboardReady.
using CopyCache = std::unordered_map<std::string, files::CopyCacheEntry>;
asio::awaitable<void> clipboard_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                          std::filesystem::path staging, std::vector<sftp::FileEntry> entries,
                                          CopyCache cache, std::shared_ptr<sftp::TransferProgress> progress,
                                          std::uint64_t id);

// Local copies for dragging out: DragReady.
asio::awaitable<void> drag_copy_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                     std::filesystem::path staging, std::vector<sftp::FileEntry> entries,
                                     std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id);

// `remote` to exactly `local`; `done` learns the outcome (nothing or the
// error text) before TransferDone is sent.
asio::awaitable<void> drop_fetch_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string remote,
                                      std::filesystem::path local, std::function<void(std::optional<std::string>)> done,
                                      std::shared_ptr<sftp::TransferProgress> progress, std::uint64_t id);

// Renames each entry into `target_dir` (never over an existing name; an entry
// already there is skipped): one MovedOrCopied.
asio::awaitable<void> move_entries_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                        std::vector<sftp::FileEntry> entries, std::string target_dir);

// ---- properties ----

// The whole properties command may run this long.
inline constexpr std::chrono::seconds kPropsTimeLimit{165};

// SftpProps with the entry's attributes (LSTAT; READLINK and STAT for a
// link), then, unless that failed, PropsDetails from the properties command
// run over `ssh` ("нет подключения" without one). The cancel signal, sent or
// dropped, ends the command with "отменено".
asio::awaitable<void> probe_properties(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client,
                                       std::uint64_t probe_id, std::shared_ptr<ssh::SshSession> ssh,
                                       std::optional<sftp::CancelSignal> cancel,
                                       std::chrono::milliseconds time_limit = kPropsTimeLimit);

}  // namespace skelvane::session
