#pragma once
// An RGBA image of glyph bitmaps packed on shelves: rows of similar height,
// filled left to right. It grows downwards (the width stays), so a rectangle
// keeps its pixels when the image grows; which rows changed since the last
// upload is kept for a partial upload.
#include <optional>
#include <vector>

#include "images/rgba_image.hpp"

namespace skelvane::ui {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class GlyphAtlas {
public:
    GlyphAtlas(int width, int height);

    // Room for a bitmap (with a pixel of padding around), else nothing when
    // the image is full at its current height.
    std::optional<AtlasRect> allocate(int width, int height);
    // Doubles the height, up to `limit`; false when already there.
    bool grow(int limit);

    void write(const AtlasRect& at, const std::uint8_t* rgba);
    // Copies a rectangle of another atlas's image into one of this.
    void copy_from(const GlyphAtlas& other, const AtlasRect& from, const AtlasRect& to);

    const images::RgbaImage& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

    // The rows written since the last call (first, count); count 0 when none.
    std::pair<int, int> take_dirty_rows();

private:
    struct Shelf {
        int y, height, used;
    };
    void mark_dirty(int first, int count);

    images::RgbaImage image_;
    std::vector<Shelf> shelves_;
    int dirty_first_ = 0, dirty_end_ = 0;
};

}  // namespace skelvane::ui
