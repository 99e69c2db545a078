#pragma once
// The tasks of the remote editor: loading a document, saving it, and an
// external edit's copy with its watcher. Each reports through the session's
// sink; they get copies of what they need, never the interface's records.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/copy_watch.hpp"
#include "editor/external_edit_job.hpp"
#include "session/event_sink.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::sftp {
class SftpClient;
}

namespace skelvane::session {

// Reads the file (at most EDITOR_MAX_BYTES) and sends EditorOpened: its
// text and stamp, or why it cannot be edited here (too large, not UTF-8
// text, the server's error).
asio::awaitable<void> editor_open_task(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client);

// Sends EditorSaved. Unless forced, a file whose stamp on the server differs
// from `stamp` is left alone (Conflict); a file that is gone is created
// again. The file is replaced whole, never left half-written.
asio::awaitable<void> editor_save_task(EventSink sink, std::string path, std::string text, sftp::FileStamp stamp,
                                       std::shared_ptr<sftp::SftpClient> client, std::uint64_t id, bool force);

// Downloads the file into the job's folder (private to this user), starts
// the editor on the copy and sends Opened, or Failed and ends. Then polls the
// copy every `interval` and uploads it to the job's current remote path
// once a change has held still for one poll, sending Uploaded, or Failed
// once until an upload succeeds again. Runs until the job's stop flag is set.
asio::awaitable<void> external_edit_task(EventSink sink, editor::ExternalEditJob job,
                                         std::shared_ptr<sftp::SftpClient> client,
                                         std::chrono::milliseconds interval = editor::WATCH_INTERVAL);

// The tasks above, started on the I/O runtime without waiting for them.
void spawn_editor_open(const asio::any_io_executor& executor, EventSink sink, std::string path,
                       std::shared_ptr<sftp::SftpClient> client);
void spawn_editor_save(const asio::any_io_executor& executor, EventSink sink, std::string path, std::string text,
                       sftp::FileStamp stamp, std::shared_ptr<sftp::SftpClient> client, std::uint64_t id, bool force);
void spawn_external_edit(const asio::any_io_executor& executor, EventSink sink, editor::ExternalEditJob job,
                         std::shared_ptr<sftp::SftpClient> client);

}  // namespace skelvane::session
