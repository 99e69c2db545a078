/*
 * Builds a smaller RGBA picture while the source rows arrive one at a time, top to bottom. The
 * constructor maps source columns to target columns, add_row gathers eight sums per target pixel,
 * and flush_row turns them into bytes once a source row belongs to the next target row. No later
 * row triggers that for the last target row, so finish does it and then moves the result out. With
 * equal sizes the sums stay unused.
 */
#include "images/downscale.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace skelvane::images {
namespace {

constexpr std::size_t SUMS_PER_PIXEL = 8;  // r·a, g·a, b·a, r, g, b, a, count

}  // namespace

PixelSize fit_within(PixelSize source, int max_side) {
    const int longer = std::max(source.width, source.height);
    if (longer <= max_side || longer <= 0) return source;
    const double scale = static_cast<double>(max_side) / longer;
    // 8000 × 6000 with a limit of 384 gives 384 × 288. A 10000 × 10 strip would round to a height
    // of 0, hence the floor of 1.
    auto side = [&](int length) { return std::max(1, static_cast<int>(std::lround(length * scale))); };
    return {side(source.width), side(source.height)};
}

RowDownscaler::RowDownscaler(PixelSize source, PixelSize target)
    : source_(source), target_(target), copy_(source == target) {
    out_.width = target.width;
    out_.height = target.height;
    out_.pixels.resize(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4);
    if (copy_) return;
    column_of_.resize(static_cast<std::size_t>(source.width));
    // Five columns shrunk to two map to 0, 0, 0, 1, 1. The product is taken in 64 bits before
    // dividing.
    for (int x = 0; x < source.width; ++x)
        column_of_[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(x) * target.width / source.width);
    sums_.assign(static_cast<std::size_t>(target.width) * SUMS_PER_PIXEL, 0);
}

void RowDownscaler::add_row(const std::uint8_t* rgba) {
    if (source_row_ >= source_.height) return;
    if (copy_) {
        const std::size_t row_bytes = static_cast<std::size_t>(source_.width) * 4;
        std::memcpy(out_.pixels.data() + static_cast<std::size_t>(source_row_) * row_bytes, rgba, row_bytes);
        ++source_row_;
        return;
    }
    const int row = static_cast<int>(static_cast<std::int64_t>(source_row_) * target_.height / source_.height);
    // The first source row maps to row 0, where target_row_ already stands, so empty sums are not
    // flushed.
    if (row != target_row_) {
        flush_row();
        target_row_ = row;
    }
    for (int x = 0; x < source_.width; ++x) {
        const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4;
        std::uint64_t* s = &sums_[static_cast<std::size_t>(column_of_[static_cast<std::size_t>(x)]) * SUMS_PER_PIXEL];
        const std::uint64_t a = p[3];
        s[0] += p[0] * a;
        s[1] += p[1] * a;
        s[2] += p[2] * a;
        s[3] += p[0];
        s[4] += p[1];
        s[5] += p[2];
        s[6] += a;
        s[7] += 1;
    }
    ++source_row_;
}

void RowDownscaler::flush_row() {
    std::uint8_t* out = out_.pixels.data() + static_cast<std::size_t>(target_row_) * target_.width * 4;
    for (int x = 0; x < target_.width; ++x) {
        std::uint64_t* s = &sums_[static_cast<std::size_t>(x) * SUMS_PER_PIXEL];
        const std::uint64_t count = std::max<std::uint64_t>(s[7], 1);
        // An opaque 200 averaged with a transparent 0 stays 200, while the alpha becomes 128.
        const std::uint64_t alpha = s[6];
        for (int c = 0; c < 3; ++c) {
            // Transparent everywhere: the plain average keeps the colour.
            const std::uint64_t value = alpha ? (s[c] + alpha / 2) / alpha : (s[3 + c] + count / 2) / count;
            out[x * 4 + c] = static_cast<std::uint8_t>(value);
        }
        out[x * 4 + 3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
        // The next target row reuses these sums and must start from zero.
        std::fill(s, s + SUMS_PER_PIXEL, 0);
    }
}

RgbaImage RowDownscaler::finish() {
    if (!copy_ && source_row_ > 0) flush_row();
    return std::move(out_);
}

}  // namespace skelvane::images
