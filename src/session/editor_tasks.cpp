#include "session/editor_tasks.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <cerrno>
#include <cstring>
#include <functional>

#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "editor/editor_command.hpp"
#include "editor/limits.hpp"
#include "i18n/i18n.hpp"
#include "platform/files.hpp"
#include "runtime/blocking.hpp"
#include "sftp/paths.hpp"
#include "sftp/remote_files.hpp"

namespace skelvane::session {
namespace {

using events::EditorSaved;
using events::ExternalEditUpdate;

bool is_text(std::string_view bytes) { return bytes.find('\0') == std::string_view::npos && is_valid_utf8(bytes); }

// The edit's folder, the copy in it and the editor started on it.
Result<std::filesystem::path> write_copy_and_launch(const editor::ExternalEditJob& job,
                                                    const std::filesystem::path& copy, const std::string& bytes) {
    // Without the private work folder the copy would land wherever the
    // program happens to run.
    if (!job.folder.is_absolute())
        return std::unexpected(
            Error(std::strerror(ENOENT))
                .context(i18n::tr("не удалось создать {path}", {{"path", quoted_name(job.folder.string())}})));
    if (auto folder = platform::ensure_private_folder(job.folder); !folder)
        return std::unexpected(
            std::move(folder.error())
                .context(i18n::tr("не удалось создать {path}", {{"path", quoted_name(job.folder.string())}})));
    if (auto written = platform::write_private_file(copy, bytes); !written)
        return std::unexpected(
            std::move(written.error())
                .context(i18n::tr("не удалось создать {path}", {{"path", quoted_name(copy.string())}})));
    if (auto launched = editor::launch_external_editor(job.command, copy); !launched)
        return std::unexpected(std::move(launched.error()));
    return copy;
}

// The download, the copy and the editor's start; the copy's path.
asio::awaitable<Result<std::filesystem::path>> open_copy(const editor::ExternalEditJob& job,
                                                         std::shared_ptr<sftp::SftpClient> client,
                                                         const std::string& remote_path) {
    auto content = co_await sftp::read_remote_file(std::move(client), remote_path, editor::EXTERNAL_EDIT_MAX_BYTES);
    if (!content) co_return std::unexpected(std::move(content.error()));
    // The remote name cannot leave the edit's folder: "..", "/" and control
    // characters do not survive sanitizing.
    std::filesystem::path copy = job.folder / sftp::sanitize_local_name(remote_file_name(remote_path));
    // Bound, not captured: g++ 12 mishandles a lambda's init-captures in a
    // coroutine's co_await expression.
    co_return co_await runtime::run_blocking(
        std::bind_front(&write_copy_and_launch, job, std::move(copy), std::move(content->bytes)));
}

struct CopyRead {
    editor::LocalStamp stamp;  // taken before the read
    std::expected<std::string, platform::ReadError> bytes;
};

CopyRead read_copy(const std::filesystem::path& copy) {
    editor::LocalStamp stamp = platform::file_stamp(copy);
    return {stamp, platform::read_file(copy, editor::EXTERNAL_EDIT_MAX_BYTES)};
}

// One upload of the copy; the stamp it had when it was read.
asio::awaitable<Result<editor::LocalStamp>> upload_copy(const std::filesystem::path& copy,
                                                        std::shared_ptr<sftp::SftpClient> client,
                                                        std::string remote_path) {
    CopyRead read = co_await runtime::run_blocking(std::bind_front(&read_copy, copy));
    if (!read.bytes) co_return fail(read.bytes.error().text);
    auto written = co_await sftp::write_remote_file(std::move(client), std::move(remote_path), std::move(*read.bytes));
    if (!written) co_return std::unexpected(std::move(written.error()));
    co_return read.stamp;
}

}  // namespace

asio::awaitable<void> editor_open_task(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client) {
    auto content = co_await sftp::read_remote_file(std::move(client), path, editor::EDITOR_MAX_BYTES);
    events::EditorOpened event{path, {}};
    if (!content)
        event.result = std::unexpected(content.error().render());
    else if (!is_text(content->bytes))
        event.result = std::unexpected(i18n::tr("Файл не похож на текст (UTF-8). Откройте его во внешнем редакторе."));
    else
        event.result = std::pair{std::move(content->bytes), content->stamp};
    sink.send(std::move(event));
}

asio::awaitable<void> editor_save_task(EventSink sink, std::string path, std::string text, sftp::FileStamp stamp,
                                       std::shared_ptr<sftp::SftpClient> client, std::uint64_t id, bool force) {
    EditorSaved event{id, EditorSaved::Conflict{}};
    bool conflict = false;
    if (!force) {
        // A file that cannot be stat'ed (deleted meanwhile) is written anew.
        auto now = co_await sftp::stat_remote(client, path);
        conflict = now && *now != stamp;
    }
    if (!conflict) {
        auto written = co_await sftp::write_remote_file(std::move(client), path, std::move(text));
        if (written)
            event.outcome = EditorSaved::Saved{*written};
        else
            event.outcome = EditorSaved::Failed{written.error().render()};
    }
    sink.send(std::move(event));
}

asio::awaitable<void> external_edit_task(EventSink sink, editor::ExternalEditJob job,
                                         std::shared_ptr<sftp::SftpClient> client, std::chrono::milliseconds interval) {
    auto copy = co_await open_copy(job, client, job.remote_path->get());
    if (!copy) {
        sink.send(ExternalEditUpdate{job.id, ExternalEditUpdate::Failed{copy.error().render()}});
        co_return;
    }
    sink.send(ExternalEditUpdate{job.id, ExternalEditUpdate::Opened{copy->string()}});

    editor::CopyWatch watch(platform::file_stamp(*copy));
    bool failing = false;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    while (!job.stop->load()) {
        pause.expires_after(interval);
        co_await pause.async_wait(asio::use_awaitable);
        if (job.stop->load() || !watch.poll(platform::file_stamp(*copy))) continue;
        auto sent = co_await upload_copy(*copy, client, job.remote_path->get());
        if (sent) {
            watch.uploaded(*sent);
            failing = false;
            sink.send(ExternalEditUpdate{job.id, ExternalEditUpdate::Uploaded{}});
        } else if (!std::exchange(failing, true)) {
            // Tried again while the copy differs; told once until it works.
            sink.send(ExternalEditUpdate{job.id, ExternalEditUpdate::Failed{sent.error().render()}});
        }
    }
}

void spawn_editor_open(const asio::any_io_executor& executor, EventSink sink, std::string path,
                       std::shared_ptr<sftp::SftpClient> client) {
    asio::co_spawn(executor, editor_open_task(std::move(sink), std::move(path), std::move(client)), asio::detached);
}

void spawn_editor_save(const asio::any_io_executor& executor, EventSink sink, std::string path, std::string text,
                       sftp::FileStamp stamp, std::shared_ptr<sftp::SftpClient> client, std::uint64_t id, bool force) {
    asio::co_spawn(
        executor,
        editor_save_task(std::move(sink), std::move(path), std::move(text), stamp, std::move(client), id, force),
        asio::detached);
}

void spawn_external_edit(const asio::any_io_executor& executor, EventSink sink, editor::ExternalEditJob job,
                         std::shared_ptr<sftp::SftpClient> client) {
    asio::co_spawn(executor, external_edit_task(std::move(sink), std::move(job), std::move(client)), asio::detached);
}

}  // namespace skelvane::session
