/*
 * Decodes a picture held in memory into RGBA pixels scaled to fit max_side. decode_image detects
 * the format, reads the declared size from the header and checks it against the pixel limit before
 * SDL_image decodes anything, then checks the decoded surface again. An icon is first reduced to
 * its largest entry. to_rgba then feeds the surface in bands of rows to a RowDownscaler. Failures
 * come back as one translated message with the reason filled in.
 */
#include "images/decode.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "i18n/i18n.hpp"
#include "images/downscale.hpp"
#include "images/ico.hpp"
#include "images/image_header.hpp"

namespace skelvane::images {
namespace {

// Lets a Surface free itself on every return path; for a band this releases the surface header
// only, not the pixels it borrows.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Rows converted to RGBA at a time: a full-size RGBA copy of a large
// picture is never made.
constexpr int BAND_ROWS = 64;

std::unexpected<Error> undecodable(std::string_view reason) {
    return fail(i18n::tr("не удалось декодировать: {e}", {{"e", std::string(reason)}}));
}

const char* type_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPG";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::Webp: return "WEBP";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Ico: return "ICO";
    }
    return "";
}

// The decoders register themselves once, before threads use them.
void init_decoders() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP); });
}

Status check_pixels(ImageSize size) {
    if (size.width == 0 || size.height == 0) return undecodable(i18n::tr("файл изображения повреждён или обрезан"));
    // Widened to 64 bits first: 65536 × 65536 would wrap to 0 in 32 bits and pass.
    if (std::uint64_t{size.width} * size.height > MAX_SOURCE_PIXELS)
        return undecodable(i18n::tr("изображение слишком большое ({width} × {height})",
                                    {{"width", std::to_string(size.width)}, {"height", std::to_string(size.height)}}));
    return {};
}

// One band of rows of `source` in its own format, sharing its pixels.
Surface band_of(SDL_Surface* source, int first_row, int rows) {
    // Rows are pitch bytes apart, which may include padding, so the offset uses pitch and not the
    // width. The band points into source and must not outlive it.
    auto* pixels = static_cast<std::uint8_t*>(source->pixels) + static_cast<std::ptrdiff_t>(first_row) * source->pitch;
    Surface band(SDL_CreateRGBSurfaceWithFormatFrom(pixels, source->w, rows, source->format->BitsPerPixel,
                                                    source->pitch, source->format->format));
    if (!band) return nullptr;
    // The new surface does not take over the source's palette or colour key, so both are set here;
    // without them indexed colours and keyed transparency would be lost in the conversion.
    if (source->format->palette) SDL_SetSurfacePalette(band.get(), source->format->palette);
    Uint32 key = 0;
    if (SDL_GetColorKey(source, &key) == 0) SDL_SetColorKey(band.get(), SDL_TRUE, key);
    return band;
}

Result<RgbaImage> to_rgba(SDL_Surface* source, int max_side) {
    const PixelSize size{source->w, source->h};
    RowDownscaler scaler(size, fit_within(size, max_side));
    // Pixels may be read directly only while the surface is locked. Errors inside the loop
    // therefore break out instead of returning, so the unlock below runs on either path.
    if (SDL_LockSurface(source) != 0) return undecodable(SDL_GetError());
    std::optional<std::string> error;
    for (int row = 0; row < source->h && !error; row += BAND_ROWS) {
        // The last band may be shorter: 1000 rows make 15 bands of 64 and one of 40.
        const int rows = std::min(BAND_ROWS, source->h - row);
        Surface band = band_of(source, row, rows);
        Surface rgba(band ? SDL_ConvertSurfaceFormat(band.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
        if (!rgba) {
            error = SDL_GetError();
            break;
        }
        for (int y = 0; y < rows; ++y)
            scaler.add_row(static_cast<const std::uint8_t*>(rgba->pixels) +
                           static_cast<std::ptrdiff_t>(y) * rgba->pitch);
    }
    SDL_UnlockSurface(source);
    if (error) return undecodable(*error);
    return scaler.finish();
}

}  // namespace

Result<DecodedImage> decode_image(std::string_view bytes, int max_side) {
    init_decoders();
    auto format = detect_format(bytes);
    if (!format) return undecodable(i18n::tr("формат не поддерживается"));

    std::string_view data = bytes;
    // Declared at this level because data may become a view of it, which must hold until decoding
    // ends.
    std::string single_icon;
    Result<ImageSize> declared = fail("");
    if (*format == ImageFormat::Ico) {
        auto entry = largest_ico_entry(bytes);
        if (!entry) return undecodable(entry.error().render());
        data = bytes.substr(entry->offset, entry->size);
        if (entry->png) {
            // The decoder's icon reader knows bitmaps only: a PNG entry is a PNG file.
            format = detect_format(data);
            if (format != ImageFormat::Png) return undecodable(i18n::tr("файл изображения повреждён или обрезан"));
            declared = declared_size(ImageFormat::Png, data);
        } else {
            declared = icon_bitmap_size(data);
            single_icon = single_entry_icon(bytes, *entry);
            data = single_icon;
        }
    } else {
        declared = declared_size(*format, data);
    }
    if (!declared) return undecodable(declared.error().render());
    if (auto fits = check_pixels(*declared); !fits) return std::unexpected(std::move(fits.error()));

    SDL_RWops* stream = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!stream) return undecodable(SDL_GetError());
    // The 1 makes SDL_image close the stream, also when loading fails.
    Surface decoded(IMG_LoadTyped_RW(stream, 1, type_name(*format)));
    if (!decoded) return undecodable(IMG_GetError());
    // The decoder sized its surface from the same header; a lie told to it
    // elsewhere is caught here.
    const ImageSize actual{static_cast<std::uint32_t>(decoded->w), static_cast<std::uint32_t>(decoded->h)};
    if (auto fits = check_pixels(actual); !fits) return std::unexpected(std::move(fits.error()));

    auto rgba = to_rgba(decoded.get(), max_side);
    if (!rgba) return std::unexpected(std::move(rgba.error()));
    // The size reported is that of the full picture, not of the scaled pixels.
    return DecodedImage{std::move(*rgba), actual.width, actual.height};
}

}  // namespace skelvane::images
