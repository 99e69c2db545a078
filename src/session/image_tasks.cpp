#include "session/image_tasks.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <functional>

#include "images/decode.hpp"
#include "runtime/blocking.hpp"
#include "sftp/remote_files.hpp"

namespace skelvane::session {
namespace {

Result<images::DecodedImage> decode_bytes(const std::string& bytes, int max_side) {
    return images::decode_image(bytes, max_side);
}

// The file's bytes decoded on the blocking pool, with the file's size.
asio::awaitable<TextResult<std::pair<std::shared_ptr<images::DecodedImage>, std::uint64_t>>> load_image(
    std::shared_ptr<sftp::SftpClient> client, std::string path, std::uint64_t limit, int max_side) {
    auto content = co_await sftp::read_remote_file(std::move(client), std::move(path), limit);
    if (!content) co_return std::unexpected(content.error().render());
    const std::uint64_t bytes = content->bytes.size();
    // Bound, not captured: g++ 12 mishandles a lambda's init-captures in a
    // coroutine's co_await expression.
    auto decoded = co_await runtime::run_blocking(std::bind_front(&decode_bytes, std::move(content->bytes), max_side));
    if (!decoded) co_return std::unexpected(decoded.error().render());
    co_return std::pair{std::make_shared<images::DecodedImage>(std::move(*decoded)), bytes};
}

}  // namespace

asio::awaitable<void> thumbnail_task(EventSink sink, std::string path, sftp::FileStamp key,
                                     std::shared_ptr<sftp::SftpClient> client) {
    auto image = co_await load_image(std::move(client), path, images::THUMB_MAX_BYTES, images::THUMB_MAX_SIDE);
    events::ThumbnailLoaded event{std::move(path), key, {}};
    if (image)
        event.result = std::move(image->first);
    else
        event.result = std::unexpected(std::move(image.error()));
    sink.send(std::move(event));
}

asio::awaitable<void> image_load_task(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client) {
    auto image = co_await load_image(std::move(client), path, images::VIEWER_MAX_BYTES, images::VIEWER_MAX_SIDE);
    sink.send(events::ImageLoaded{std::move(path), std::move(image)});
}

void spawn_thumbnail(const asio::any_io_executor& executor, EventSink sink, std::string path, sftp::FileStamp key,
                     std::shared_ptr<sftp::SftpClient> client) {
    asio::co_spawn(executor, thumbnail_task(std::move(sink), std::move(path), key, std::move(client)), asio::detached);
}

void spawn_image_load(const asio::any_io_executor& executor, EventSink sink, std::string path,
                      std::shared_ptr<sftp::SftpClient> client) {
    asio::co_spawn(executor, image_load_task(std::move(sink), std::move(path), std::move(client)), asio::detached);
}

}  // namespace skelvane::session
