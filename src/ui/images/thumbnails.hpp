#pragma once
// Small previews of remote images for the file browser's tiles, cached per
// path while the file's time and size stay the same. Loads run as tasks
// (session/image_tasks.hpp); their results come back through
// apply_thumbnail on the interface thread, where they become textures.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "images/decode.hpp"
#include "sftp/file_entry.hpp"
#include "ui/images/texture.hpp"

namespace skelvane::ui {

using images::THUMB_MAX_BYTES;
inline constexpr std::size_t THUMB_MAX_IN_FLIGHT = 3;

enum class ThumbState { Pending, Ready, Failed };

struct ThumbnailCache {
    struct Entry {
        sftp::FileStamp key;
        ThumbState state = ThumbState::Pending;
        Texture texture;  // when Ready
    };
    std::map<std::string, Entry, std::less<>> entries;
    // Loads started and not yet applied, counted across clears: a load
    // keeps running after its entry was dropped.
    std::size_t in_flight = 0;
};

// Starts the load of one thumbnail; absent while the view has no SFTP
// connection.
using ThumbnailLoader = std::function<void(const std::string& path, const sftp::FileStamp& key)>;

// Called for every tile drawn, every frame: the thumbnail's texture when it
// is ready (valid until the cache next changes), else null (and a load starts when none ran for this path at
// this stamp and fewer than THUMB_MAX_IN_FLIGHT run). A failed thumbnail is
// not tried again until the file's time or size changes or the cache is
// cleared.
const Texture* request_thumbnail(ThumbnailCache& cache, const sftp::FileEntry& entry, const ThumbnailLoader& load);

// A load's result: uploaded as a texture, or remembered as failed. A result
// for an entry that was dropped or asked for again at another stamp is only
// counted.
void apply_thumbnail(ThumbnailCache& cache, const std::string& path, const sftp::FileStamp& key,
                     const std::expected<std::shared_ptr<images::DecodedImage>, std::string>& result);

// Drops every entry and its texture (the listing was reset). Loads still
// running stay counted.
void clear_thumbnails(ThumbnailCache& cache);

}  // namespace skelvane::ui
