/*
 * Recognises an image's format and reads its declared dimensions from the raw bytes, without
 * decoding pixels. detect_format runs SDL_image's checks, and declared_size passes the bytes to
 * the parser for the given format. The parsers do not test the file signature again, so the format
 * should come from detect_format on the same bytes. Input that ends too early or breaks the
 * expected layout gives the one error made by bad_header.
 */
#include "images/image_header.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "i18n/i18n.hpp"

namespace skelvane::images {
namespace {

// Closing releases the stream object alone; the memory it reads from still belongs to the caller.
struct RwCloser {
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};

std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }
std::uint32_t be32(std::string_view b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i) | byte_at(b, i + 1) << 8; }
std::uint32_t le24(std::string_view b, std::size_t i) { return le16(b, i) | byte_at(b, i + 2) << 16; }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | le16(b, i + 2) << 16; }

std::unexpected<Error> bad_header() { return fail(i18n::tr("файл изображения повреждён или обрезан")); }

// The decoder's PNG reader does not notice the end of its input: a file cut
// short can keep it reading the same bytes forever. So every chunk must lie
// inside the file, up to the closing IEND.
Result<ImageSize> png_size(std::string_view b) {
    // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of type, then two
    // 4-byte dimensions.
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return bad_header();
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const std::uint32_t length = be32(b, pos);
        // The 12 bytes are the chunk's length, type and checksum. The loop condition keeps the
        // subtraction from wrapping, and an IHDR with 13 data bytes moves pos from 8 to 33.
        if (length > b.size() - pos - 12) break;
        if (b.substr(pos + 4, 4) == "IEND") return ImageSize{be32(b, 16), be32(b, 20)};
        pos += 12 + length;
    }
    return bad_header();
}

bool is_frame_start(std::uint32_t marker) {
    // In this range C4, C8 and CC are not frame headers: they stand for Huffman tables, a reserved
    // code and arithmetic coding conditions.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

Result<ImageSize> jpeg_size(std::string_view b) {
    // Skips the two-byte start-of-image marker.
    std::size_t pos = 2;
    while (pos + 1 < b.size()) {
        if (byte_at(b, pos) != 0xFF) return bad_header();
        while (pos < b.size() && byte_at(b, pos) == 0xFF) ++pos;  // fill bytes
        if (pos >= b.size()) break;
        const std::uint32_t marker = byte_at(b, pos++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA || pos + 2 > b.size()) break;   // image data before any frame
        const std::uint32_t length = be16(b, pos);
        if (is_frame_start(marker)) {
            if (length < 7 || pos + 7 > b.size()) break;
            // After the length come one byte of sample precision, the height and then the width,
            // so the height is read from the lower offset.
            ImageSize size{be16(b, pos + 5), be16(b, pos + 3)};
            if (size.height == 0) break;  // height given later by a DNL marker: not supported
            return size;
        }
        // The length counts its own two bytes, and pos still points at it, so adding the length
        // lands on the next marker.
        if (length < 2) break;
        pos += length;
    }
    return bad_header();
}

Result<ImageSize> gif_size(std::string_view b) {
    if (b.size() < 13) return bad_header();
    ImageSize size{le16(b, 6), le16(b, 8)};
    std::size_t pos = 13;
    // The low three bits give the table size: a value of 7 means 256 colours of 3 bytes, so 3 << 8
    // = 768 bytes are skipped.
    if (byte_at(b, 10) & 0x80) pos += 3u << ((byte_at(b, 10) & 7) + 1);  // global colour table
    while (pos < b.size()) {
        const std::uint32_t block = byte_at(b, pos++);
        if (block == 0x2C) {  // the first frame
            // The frame descriptor opens with left, top, width and height, two bytes each; its
            // position plays no part in the size.
            if (pos + 8 > b.size()) break;
            size.width = std::max(size.width, le16(b, pos + 4));
            size.height = std::max(size.height, le16(b, pos + 6));
            return size;
        }
        if (block != 0x21 || pos >= b.size()) break;
        ++pos;  // extension label, then sub-blocks up to an empty one
        while (pos < b.size() && byte_at(b, pos) != 0) pos += byte_at(b, pos) + 1;
        // Steps over the empty sub-block. If the data ran out first, pos passes the end and the
        // outer loop stops.
        ++pos;
    }
    return bad_header();
}

Result<ImageSize> webp_size(std::string_view b) {
    // 30 bytes cover the furthest read of the three layouts below.
    if (b.size() < 30) return bad_header();
    const std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8 ") {
        if (byte_at(b, 23) != 0x9D || byte_at(b, 24) != 0x01 || byte_at(b, 25) != 0x2A) return bad_header();
        // The low 14 bits hold the dimension; the upper two are a scaling hint and are masked off.
        return ImageSize{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    }
    if (chunk == "VP8L") {
        if (byte_at(b, 20) != 0x2F) return bad_header();
        const std::uint32_t bits = le32(b, 21);
        // Both dimensions are stored minus one in 14 bits, so a stored 639 means 640.
        return ImageSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (chunk == "VP8X") return ImageSize{le24(b, 24) + 1, le24(b, 27) + 1};
    return bad_header();
}

// A BITMAPCOREHEADER (12 bytes) or any later info header (40 bytes and more)
// at `at`. A negative height marks rows stored top-down.
Result<ImageSize> dib_size(std::string_view b, std::size_t at) {
    if (b.size() < at + 16) return bad_header();
    const std::uint32_t header = le32(b, at);
    if (header == 12) return ImageSize{le16(b, at + 4), le16(b, at + 6)};
    if (header < 40 || b.size() < at + 12) return bad_header();
    const auto width = static_cast<std::int32_t>(le32(b, at + 4));
    const auto height = static_cast<std::int32_t>(le32(b, at + 8));
    // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before std::abs.
    if (width <= 0 || height == 0 || height == INT32_MIN) return bad_header();
    return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height))};
}

}  // namespace

std::optional<ImageFormat> detect_format(std::string_view bytes) {
    std::unique_ptr<SDL_RWops, RwCloser> stream(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    if (!stream) return std::nullopt;
    SDL_RWops* s = stream.get();
    // Each check puts the stream back where it started, so the next one sees the file from its
    // beginning.
    if (IMG_isPNG(s)) return ImageFormat::Png;
    if (IMG_isJPG(s)) return ImageFormat::Jpeg;
    if (IMG_isGIF(s)) return ImageFormat::Gif;
    if (IMG_isWEBP(s)) return ImageFormat::Webp;
    if (IMG_isBMP(s)) return ImageFormat::Bmp;
    if (IMG_isICO(s)) return ImageFormat::Ico;
    return std::nullopt;
}

Result<ImageSize> declared_size(ImageFormat format, std::string_view bytes) {
    switch (format) {
        case ImageFormat::Png: return png_size(bytes);
        case ImageFormat::Jpeg: return jpeg_size(bytes);
        case ImageFormat::Gif: return gif_size(bytes);
        case ImageFormat::Webp: return webp_size(bytes);
        // The info header follows the 14-byte file header.
        case ImageFormat::Bmp: return dib_size(bytes, 14);
        case ImageFormat::Ico: break;
    }
    return bad_header();
}

Result<ImageSize> icon_bitmap_size(std::string_view bytes) {
    auto size = dib_size(bytes, 0);
    // An entry of 32 × 32 declares a height of 64 here.
    if (size) size->height /= 2;
    return size;
}

}  // namespace skelvane::images
