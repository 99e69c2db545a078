/*
 * Turns requests for a character, style, span and size into ids of entries whose pixels lie in the
 * atlas. glyph() looks in the ASCII table, then in the hash index, and has add() rasterise on a
 * miss; add() gets its space from room(), which may grow the atlas or evict. Eviction moves the
 * surviving rectangles but keeps their ids, and growth changes the texture coordinates, so
 * placed() gives lasting results only after the frame's last glyph() call. sync() then brings the
 * texture in line with the atlas, by dirty rows where it can.
 */
#include "ui/terminal_glyphs/glyph_cache.hpp"

#include <algorithm>
#include <cmath>

namespace skelvane::ui {
namespace {

// Sizes become whole 64ths so that they compare exactly as keys: 13.5 gives 864, and sizes that
// round to the same 64th share their glyphs.
std::int32_t to_64ths(float pixels) { return static_cast<std::int32_t>(std::lround(pixels * 64.0f)); }

}  // namespace

GlyphCache::GlyphCache(GlyphCacheLimits limits)
    : limits_(limits), atlas_(limits.width, std::min(limits.initial_height, limits.budget_height)) {}

CellMetrics GlyphCache::metrics(float pixels) {
    const std::int32_t key = to_64ths(pixels);
    if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
    return metrics_[key] = faces_.metrics(pixels);
}

void GlyphCache::begin_frame() { ++frame_; }

GlyphId GlyphCache::glyph(char32_t character, GlyphStyle style, int span, float pixels, bool emoji) {
    const std::int32_t pixels64 = to_64ths(pixels);
    const bool ascii = character < 128 && span == 1 && !emoji;
    const auto s = static_cast<std::size_t>(style);
    if (ascii) {
        // The table starts zeroed, and 0 is a valid id; the initial size of -1 makes the first
        // call come through here and fill it with kNoGlyph.
        if (pixels64 != ascii_pixels64_) {
            for (auto& table : ascii_) table.fill(kNoGlyph);
            ascii_pixels64_ = pixels64;
        }
        if (GlyphId id = ascii_[s][character]; id != kNoGlyph) {
            // The shortcut has to stamp the entry as well, or evict() would take a glyph of this
            // frame for an unused one.
            entries_[id].last_used = frame_;
            return id;
        }
    }
    const Key key{character, pixels64, static_cast<std::uint8_t>(style), static_cast<std::uint8_t>(span), emoji};
    GlyphId id;
    if (auto it = index_.find(key); it != index_.end()) {
        id = it->second;
        entries_[id].last_used = frame_;
    } else {
        id = add(key, pixels);
    }
    if (ascii && id != kNoGlyph) ascii_[s][character] = id;
    return id;
}

GlyphId GlyphCache::reuse_slot() {
    if (!free_.empty()) {
        GlyphId id = free_.back();
        free_.pop_back();
        return id;
    }
    entries_.emplace_back();
    return static_cast<GlyphId>(entries_.size() - 1);
}

GlyphId GlyphCache::add(const Key& key, float pixels) {
    const auto style = static_cast<GlyphStyle>(key.style);
    const bool emoji = key.emoji || is_emoji_presentation(key.codepoint);
    const FaceGlyph found = faces_.find(key.codepoint, style, emoji, i18n::current_language());
    auto bitmap = faces_.render(found, pixels, key.span);
    ++rasterised_;
    if (!bitmap) return kNoGlyph;
    AtlasRect rect{0, 0, 0, 0};
    if (bitmap->width > 0 && bitmap->height > 0) {
        // Space comes before the slot: room() may evict and so free slots for reuse_slot(), and a
        // failure here leaves no half-filled entry behind.
        auto at = room(bitmap->width, bitmap->height);
        if (!at) return kNoGlyph;
        rect = *at;
        atlas_.write(rect, bitmap->rgba.data());
    }
    const GlyphId id = reuse_slot();
    const CellMetrics grid = metrics(pixels);
    entries_[id] = Entry{key,
                         rect,
                         bitmap->left,
                         bitmap->top,
                         bitmap->colour,
                         true,
                         found.face,
                         grid,
                         frame_};
    index_[key] = id;
    return id;
}

std::optional<AtlasRect> GlyphCache::room(int width, int height) {
    if (auto at = atlas_.allocate(width, height)) return at;
    // With the default limits the height goes 128, 256, 512, 1024; then evict() runs, and only if
    // that is not enough does the atlas go on to 2048 and 4096.
    while (atlas_.height() < limits_.budget_height && atlas_.grow(limits_.budget_height))
        if (auto at = atlas_.allocate(width, height)) return at;
    evict();
    if (auto at = atlas_.allocate(width, height)) return at;
    while (atlas_.grow(limits_.hard_height))
        if (auto at = atlas_.allocate(width, height)) return at;
    return std::nullopt;
}

void GlyphCache::evict() {
    std::vector<GlyphId> order;
    for (GlyphId id = 0; id < entries_.size(); ++id)
        if (entries_[id].live) order.push_back(id);
    // Most recent first, so this frame's glyphs are placed before older ones can take up the room.
    std::ranges::sort(order, [&](GlyphId a, GlyphId b) { return entries_[a].last_used > entries_[b].last_used; });

    GlyphAtlas fresh(atlas_.width(), limits_.budget_height);
    const long half = static_cast<long>(atlas_.width()) * limits_.budget_height / 2;
    long used = 0;
    for (GlyphId id : order) {
        Entry& entry = entries_[id];
        const bool needed = entry.last_used == frame_;
        // Counts the padding. With the default limits, older glyphs are kept while the total stays
        // within 1024 * 1024 / 2 = 524288 pixels; the free half delays the next eviction.
        const long area = static_cast<long>(entry.rect.width + 1) * (entry.rect.height + 1);
        std::optional<AtlasRect> at;
        if (needed || used + area <= half) {
            at = entry.rect.width > 0 ? fresh.allocate(entry.rect.width, entry.rect.height) : AtlasRect{};
            while (!at && needed && fresh.grow(limits_.hard_height)) at = fresh.allocate(entry.rect.width, entry.rect.height);
        }
        if (!at) {
            entry.live = false;
            index_.erase(entry.key);
            free_.push_back(id);
            continue;
        }
        if (entry.rect.width > 0) fresh.copy_from(atlas_, entry.rect, *at);
        entry.rect = *at;
        used += area;
    }
    atlas_ = std::move(fresh);
    // The tables may hold ids that were just freed and could soon name another glyph.
    for (auto& table : ascii_) table.fill(kNoGlyph);
    // The rectangles have moved, yet the height may equal the uploaded one, so sync() could not
    // tell from the height that the texture is out of date.
    whole_upload_ = true;
}

PlacedGlyph GlyphCache::placed(GlyphId id) const {
    const Entry& entry = entries_[id];
    // Coordinates are fractions of the current size: row 64 is 0.5 in an atlas 128 high and 0.25
    // once it has grown to 256.
    const auto w = static_cast<float>(atlas_.width()), h = static_cast<float>(atlas_.height());
    PlacedGlyph out;
    out.left = static_cast<float>(entry.left);
    out.top = static_cast<float>(entry.top);
    out.width = static_cast<float>(entry.rect.width);
    out.height = static_cast<float>(entry.rect.height);
    out.uv0 = ImVec2(static_cast<float>(entry.rect.x) / w, static_cast<float>(entry.rect.y) / h);
    out.uv1 = ImVec2(static_cast<float>(entry.rect.x + entry.rect.width) / w,
                     static_cast<float>(entry.rect.y + entry.rect.height) / h);
    out.colour = entry.colour;
    return out;
}

ImTextureID GlyphCache::sync(TextureStore& store) {
    if (&store == store_) {
        // A replaced texture may still be drawn by the frame it was replaced
        // in; it goes a frame later.
        std::erase_if(retired_, [&](const auto& old) {
            if (old.second >= frame_) return false;
            store.release(old.first);
            return true;
        });
    } else {
        retired_.clear();  // they belong to a store that is gone
    }
    if (&store != store_ || !texture_ || whole_upload_ || uploaded_height_ != atlas_.height()) {
        if (texture_ && &store == store_) retired_.emplace_back(texture_, frame_);
        store_ = &store;
        texture_ = store.upload(atlas_.image(), TextureOptions{.linear = false, .mipmaps = false, .clamp_edges = true});
        uploaded_height_ = atlas_.height();
        whole_upload_ = false;
        // The whole image has just been sent, so the pending rows are dropped rather than sent
        // again by the next sync().
        atlas_.take_dirty_rows();
    } else if (auto [first, count] = atlas_.take_dirty_rows(); count > 0) {
        store.update_rows(texture_, atlas_.image(), first, count);
    }
    return texture_;
}

std::optional<DescribedGlyph> GlyphCache::describe(ImTextureID texture, ImVec2 uv0) const {
    if (texture != texture_ || !texture_) return std::nullopt;
    for (GlyphId id = 0; id < entries_.size(); ++id) {
        const Entry& entry = entries_[id];
        // Glyphs without size have their rectangle at (0, 0) and would be mistaken for the bitmap
        // packed in that corner.
        if (!entry.live || entry.rect.width == 0) continue;
        // Exact comparison works because the caller's coordinates came from the same division;
        // they no longer match once the atlas height has changed.
        const PlacedGlyph p = placed(id);
        if (p.uv0.x == uv0.x && p.uv0.y == uv0.y)
            return DescribedGlyph{entry.key.codepoint, p, entry.grid.width * entry.key.span, entry.grid.width,
                                  entry.grid.height, entry.grid.ascent};
    }
    return std::nullopt;
}

std::string GlyphCache::face_of(GlyphId id) const {
    // kNoGlyph is the largest id, so the range test turns it into an empty name too.
    if (id >= entries_.size() || !entries_[id].live) return {};
    return faces_.face_name(entries_[id].face);
}

GlyphCache& terminal_glyph_cache() {
    static GlyphCache cache;
    return cache;
}

}  // namespace skelvane::ui
