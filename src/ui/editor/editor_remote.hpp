#pragma once
// How a session's editors, external edits and image views reach the server:
// each starts its task on the I/O runtime with the session's sink and the
// file view's SFTP client. All are empty without a client (not connected),
// which the callers treat as "do nothing".
#include <asio/any_io_executor.hpp>

#include <memory>

#include "session/event_sink.hpp"
#include "ui/editor/editor_docs.hpp"
#include "ui/editor/external_edits.hpp"
#include "ui/images/image_viewers.hpp"
#include "ui/images/thumbnails.hpp"

namespace skelvane::sftp {
class SftpClient;
}

namespace skelvane::ui {

EditorRemote editor_remote(const asio::any_io_executor& executor, const session::EventSink& sink,
                           std::shared_ptr<sftp::SftpClient> client);
ExternalEditStarter external_edit_starter(const asio::any_io_executor& executor, const session::EventSink& sink,
                                          std::shared_ptr<sftp::SftpClient> client);
ThumbnailLoader thumbnail_loader(const asio::any_io_executor& executor, const session::EventSink& sink,
                                 std::shared_ptr<sftp::SftpClient> client);
ImageLoader image_loader(const asio::any_io_executor& executor, const session::EventSink& sink,
                         std::shared_ptr<sftp::SftpClient> client);

}  // namespace skelvane::ui
