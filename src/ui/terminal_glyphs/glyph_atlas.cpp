/*
 * Packs bitmaps into one RGBA image and tracks which rows an upload still has to send. allocate()
 * only reserves a rectangle; write() or copy_from() then fills it and widens the dirty range,
 * which take_dirty_rows() hands out and resets. When allocate() finds no room, the caller decides
 * whether to grow() and try again. Single rectangles are not given back: to drop glyphs, the owner
 * copies those it keeps into a new atlas.
 */
#include "ui/terminal_glyphs/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace skelvane::ui {
namespace {

constexpr int kPadding = 1;  // keeps linear sampling off the neighbours

}  // namespace

GlyphAtlas::GlyphAtlas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    mark_dirty(0, height);
}

std::optional<AtlasRect> GlyphAtlas::allocate(int width, int height) {
    const int w = width + kPadding, h = height + kPadding;
    if (w > image_.width) return std::nullopt;
    // The lowest shelf that takes the height without wasting much of it.
    Shelf* best = nullptr;
    // A shelf may be a third plus two rows taller than needed: h = 18 accepts heights 18 to 26.
    // The limit keeps small glyphs from using up tall shelves.
    for (Shelf& shelf : shelves_)
        if (shelf.height >= h && shelf.height <= h + h / 3 + 2 && shelf.used + w <= image_.width &&
            (!best || shelf.height < best->height))
            best = &shelf;
    if (!best) {
        const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
        if (top + h > image_.height) return std::nullopt;
        best = &shelves_.emplace_back(Shelf{top, h, 0});
    }
    AtlasRect rect{best->used, best->y, width, height};
    best->used += w;
    return rect;
}

bool GlyphAtlas::grow(int limit) {
    if (image_.height >= limit) return false;
    const int old_height = image_.height;
    image_.height = std::min(limit, image_.height * 2);
    image_.pixels.resize(static_cast<std::size_t>(image_.width) * image_.height * 4, 0);
    mark_dirty(old_height, image_.height - old_height);
    return true;
}

void GlyphAtlas::write(const AtlasRect& at, const std::uint8_t* rgba) {
    const std::size_t row = static_cast<std::size_t>(at.width) * 4;
    for (int y = 0; y < at.height; ++y)
        std::memcpy(&image_.pixels[(static_cast<std::size_t>(at.y + y) * image_.width + at.x) * 4],
                    rgba + y * row, row);
    mark_dirty(at.y, at.height);
}

void GlyphAtlas::copy_from(const GlyphAtlas& other, const AtlasRect& from, const AtlasRect& to) {
    // The size comes from `from`; only the position of `to` is used.
    const std::size_t row = static_cast<std::size_t>(from.width) * 4;
    for (int y = 0; y < from.height; ++y)
        std::memcpy(&image_.pixels[(static_cast<std::size_t>(to.y + y) * image_.width + to.x) * 4],
                    &other.image_.pixels[(static_cast<std::size_t>(from.y + y) * other.image_.width + from.x) * 4],
                    row);
    mark_dirty(to.y, from.height);
}

// One range covers all writes: rows 0 to 9 and 40 to 49 merge into 0 to 49, so the untouched rows
// between them are sent too. Equal ends mean that nothing is dirty.
void GlyphAtlas::mark_dirty(int first, int count) {
    if (count <= 0) return;
    if (dirty_end_ == dirty_first_) {
        dirty_first_ = first;
        dirty_end_ = first + count;
    } else {
        dirty_first_ = std::min(dirty_first_, first);
        dirty_end_ = std::max(dirty_end_, first + count);
    }
}

std::pair<int, int> GlyphAtlas::take_dirty_rows() {
    std::pair<int, int> rows{dirty_first_, dirty_end_ - dirty_first_};
    dirty_first_ = dirty_end_ = 0;
    return rows;
}

}  // namespace skelvane::ui
