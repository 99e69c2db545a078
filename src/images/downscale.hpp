#pragma once
// Shrinking an image row by row, so a large picture never needs a second
// full-size copy: each source pixel adds to exactly one target pixel (a box
// filter), colours weighted by their alpha so transparent pixels do not
// darken the edges of opaque ones.
#include <cstdint>
#include <vector>

#include "images/rgba_image.hpp"

namespace skelvane::images {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The size that fits a square of `max_side`, keeping the aspect ratio; the
// size itself when it already fits. Never below 1 × 1.
PixelSize fit_within(PixelSize source, int max_side);

class RowDownscaler {
public:
    RowDownscaler(PixelSize source, PixelSize target);
    // The next source row, `source.width` RGBA pixels.
    void add_row(const std::uint8_t* rgba);
    // Once every source row was added.
    RgbaImage finish();

private:
    void flush_row();

    PixelSize source_;
    PixelSize target_;
    bool copy_ = false;  // same size: rows are copied as they are
    int source_row_ = 0;
    int target_row_ = 0;
    std::vector<int> column_of_;  // target column of each source column
    // Per target pixel of the row being built: colour × alpha, colour, alpha, count.
    std::vector<std::uint64_t> sums_;
    RgbaImage out_;
};

}  // namespace skelvane::images
