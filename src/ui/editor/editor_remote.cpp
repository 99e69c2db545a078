/*
 * Binds the executor, the event sink and the SFTP client into callbacks, each of which starts one
 * background task when called. The callbacks capture copies, so they outlive the arguments given
 * here and keep the client alive for as long as they exist. Their results are not returned to the
 * caller.
 */
#include "ui/editor/editor_remote.hpp"

#include "session/editor_tasks.hpp"
#include "session/image_tasks.hpp"

namespace skelvane::ui {

EditorRemote editor_remote(const asio::any_io_executor& executor, const session::EventSink& sink,
                           std::shared_ptr<sftp::SftpClient> client) {
    if (!client) return {};
    // The two lambdas fill EditorRemote by position: `open` first, then `save`.
    return {[=](const std::string& path) { session::spawn_editor_open(executor, sink, path, client); },
            [=](SaveRequest request) {
                // The request is the lambda's own parameter, so its strings can be moved on to the
                // task without copying the file's text again.
                session::spawn_editor_save(executor, sink, std::move(request.path), std::move(request.text),
                                           request.stamp, client, request.id, request.force);
            }};
}

ExternalEditStarter external_edit_starter(const asio::any_io_executor& executor, const session::EventSink& sink,
                                          std::shared_ptr<sftp::SftpClient> client) {
    if (!client) return {};
    return [=](editor::ExternalEditJob job) { session::spawn_external_edit(executor, sink, std::move(job), client); };
}

ThumbnailLoader thumbnail_loader(const asio::any_io_executor& executor, const session::EventSink& sink,
                                 std::shared_ptr<sftp::SftpClient> client) {
    if (!client) return {};
    // The stamp is passed through to the task unchanged, next to the path.
    return [=](const std::string& path, const sftp::FileStamp& key) {
        session::spawn_thumbnail(executor, sink, path, key, client);
    };
}

ImageLoader image_loader(const asio::any_io_executor& executor, const session::EventSink& sink,
                         std::shared_ptr<sftp::SftpClient> client) {
    if (!client) return {};
    return [=](const std::string& path) { session::spawn_image_load(executor, sink, path, client); };
}

}  // namespace skelvane::ui
