#include "ui/images/thumbnails.hpp"

#include "core/log.hpp"
#include "images/image_name.hpp"

namespace skelvane::ui {
namespace {

sftp::FileStamp stamp_of(const sftp::FileEntry& entry) { return {entry.mtime, entry.size}; }

}  // namespace

const Texture* request_thumbnail(ThumbnailCache& cache, const sftp::FileEntry& entry, const ThumbnailLoader& load) {
    if (entry.is_dir || !images::is_image_name(entry.name) || entry.size > THUMB_MAX_BYTES) return nullptr;
    const sftp::FileStamp key = stamp_of(entry);
    auto found = cache.entries.find(entry.path);
    if (found != cache.entries.end() && found->second.key == key) {
        if (found->second.state == ThumbState::Ready) return &found->second.texture;
        return nullptr;
    }
    if (cache.in_flight >= THUMB_MAX_IN_FLIGHT || !load) return nullptr;
    ++cache.in_flight;
    cache.entries.insert_or_assign(entry.path, ThumbnailCache::Entry{key, ThumbState::Pending, {}});
    load(entry.path, key);
    return nullptr;
}

void apply_thumbnail(ThumbnailCache& cache, const std::string& path, const sftp::FileStamp& key,
                     const std::expected<std::shared_ptr<images::DecodedImage>, std::string>& result) {
    if (cache.in_flight > 0) --cache.in_flight;
    auto found = cache.entries.find(path);
    // Dropped by a clear, or asked for again since the file changed: this
    // result shows nothing of what is listed now.
    if (found == cache.entries.end() || found->second.key != key || found->second.state != ThumbState::Pending) return;
    ThumbnailCache::Entry& entry = found->second;
    if (result && *result) {
        entry.texture = Texture::upload((*result)->pixels, TextureOptions{.linear = true});
        entry.state = entry.texture ? ThumbState::Ready : ThumbState::Failed;
    } else {
        entry.state = ThumbState::Failed;
        log::get("skelvane::ui::images")->debug("миниатюра {}: {}", path, result ? "" : result.error());
    }
}

void clear_thumbnails(ThumbnailCache& cache) { cache.entries.clear(); }

}  // namespace skelvane::ui
