#pragma once
// Loading remote images: a thumbnail for the file browser's tiles and a
// picture for a viewer. The file is read over SFTP and decoded on the
// blocking pool; the result comes back as ThumbnailLoaded or ImageLoaded.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <memory>
#include <string>

#include "session/event_sink.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::sftp {
class SftpClient;
}

namespace skelvane::session {

// At most images::THUMB_MAX_BYTES, decoded to images::THUMB_MAX_SIDE.
asio::awaitable<void> thumbnail_task(EventSink sink, std::string path, sftp::FileStamp key,
                                     std::shared_ptr<sftp::SftpClient> client);
// At most images::VIEWER_MAX_BYTES, decoded to images::VIEWER_MAX_SIDE.
asio::awaitable<void> image_load_task(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client);

void spawn_thumbnail(const asio::any_io_executor& executor, EventSink sink, std::string path, sftp::FileStamp key,
                     std::shared_ptr<sftp::SftpClient> client);
void spawn_image_load(const asio::any_io_executor& executor, EventSink sink, std::string path,
                      std::shared_ptr<sftp::SftpClient> client);

}  // namespace skelvane::session
