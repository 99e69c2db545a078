/*
 * Chooses a font face for each character and rasterises its glyph with FreeType, placed relative
 * to the top-left corner of its cells. The built-in faces are opened at the start and installed
 * ones when find() first needs them; all share one list, whose index is the face number in
 * FaceGlyph. find() picks the face and glyph index, and render() turns them into RGBA pixels,
 * fitted to the grid that metrics() derives from the regular monospaced face. Each FreeType face
 * has a single current size and glyph slot, which every load overwrites, so results must be copied
 * out before the next load on that face.
 */
#include "ui/terminal_glyphs/glyph_faces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/fonts/builtin_fonts.hpp"
#include "ui/fonts/font_families.hpp"

namespace skelvane::ui {
namespace {

// Faces opened from the program's own data, in this order; installed faces
// follow.
constexpr int kSymbolsFace = 7;
// Faces before this one are indexed by GlyphStyle, and this number plus a CjkSet value gives a CJK
// face, so the order of kBuiltin has to follow both enums.
constexpr int kFirstCjkFace = 4;

struct BuiltinFace {
    const char* name;
    BuiltinFont font;
    int index;
};
constexpr std::array<BuiltinFace, 8> kBuiltin{{
    {"mono", BuiltinFont::Mono, 0},
    {"mono-bold", BuiltinFont::MonoBold, 0},
    {"mono-italic", BuiltinFont::MonoItalic, 0},
    {"mono-bold-italic", BuiltinFont::MonoBoldItalic, 0},
    {"cjk-jp-mono", BuiltinFont::Cjk, CJK_SETS[0].mono_index},
    {"cjk-kr-mono", BuiltinFont::Cjk, CJK_SETS[1].mono_index},
    {"cjk-sc-mono", BuiltinFont::Cjk, CJK_SETS[2].mono_index},
    {"symbols", BuiltinFont::Symbols, 0},
}};

// Used for measuring 'M' as well as for drawing, so that the cell width and the drawn glyphs come
// from the same hinting.
constexpr FT_Int32 kOutlineLoad = FT_LOAD_TARGET_LIGHT;

long to_26_6(float pixels) { return std::lround(pixels * 64.0f); }

// Rounds 26.6 fixed point up: 64 gives 1 pixel, 65 gives 2.
int ceil_pixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

// Coverage, one byte a pixel (or one bit for monochrome bitmaps), as white
// with that alpha.
void copy_coverage(const FT_Bitmap& bitmap, GlyphBitmap& out) {
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch, not width, since FreeType may pad them.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < out.width; ++x) {
            // Monochrome rows hold eight pixels a byte, leftmost in the high bit: x = 10 reads
            // byte 1 shifted right by 5. The bit becomes 0 or 255.
            std::uint8_t alpha = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                                         : row[x];
            out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + 3] = alpha;
        }
    }
}

// A premultiplied BGRA bitmap scaled to width x height by averaging the
// source pixels under each target pixel; the result has straight alpha.
void scale_colour(const FT_Bitmap& bitmap, int width, int height, GlyphBitmap& out) {
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    const double sx = static_cast<double>(bitmap.width) / width, sy = static_cast<double>(bitmap.rows) / height;
    for (int y = 0; y < height; ++y) {
        // Each target pixel covers at least one source pixel, even when enlarging. Shrinking 136
        // pixels to 20 gives a step of 6.8, so target 1 averages source 6 to 12.
        const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            double sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int v = y0; v < y1 && v < static_cast<int>(bitmap.rows); ++v)
                for (int u = x0; u < x1 && u < static_cast<int>(bitmap.width); ++u, ++n) {
                    const unsigned char* p = bitmap.buffer + static_cast<std::ptrdiff_t>(v) * bitmap.pitch + u * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            // Fully transparent areas keep their zeros, which also avoids dividing by a zero alpha
            // below.
            if (n == 0 || sum[3] == 0) continue;
            std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // BGRA premultiplied to RGBA straight.
            o[0] = static_cast<std::uint8_t>(std::min(255.0, sum[2] * 255.0 / sum[3]));
            // Dividing by the summed alpha keeps edges from darkening: a pixel with colour 128 and
            // alpha 128 averaged with an empty one gives colour 255 at alpha 64.
            o[1] = static_cast<std::uint8_t>(std::min(255.0, sum[1] * 255.0 / sum[3]));
            o[2] = static_cast<std::uint8_t>(std::min(255.0, sum[0] * 255.0 / sum[3]));
            o[3] = static_cast<std::uint8_t>(std::lround(sum[3] / n));
        }
    }
}

}  // namespace

struct GlyphFaces::Library {
    FT_Library ft = nullptr;
    Library() { FT_Init_FreeType(&ft); }
    ~Library() { FT_Done_FreeType(ft); }
};

struct GlyphFaces::Face {
    FT_Face ft = nullptr;
    std::string name;
    bool primary = false;      // the monospaced face of a style: sets the grid
    bool bitmap_only = false;  // fixed-size strikes only (colour emoji)
    // Needs the FreeType library to be alive still, so faces have to go before it.
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
};

GlyphFaces::GlyphFaces() : library_(std::make_unique<Library>()) {
    for (std::size_t i = 0; i < kBuiltin.size(); ++i) {
        auto face = std::make_unique<Face>();
        const std::string_view data = builtin_font_data(kBuiltin[i].font);
        // FreeType reads from this memory without copying it, so the data must stay in place as
        // long as the face is open.
        FT_New_Memory_Face(library_->ft, reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), kBuiltin[i].index, &face->ft);
        face->name = kBuiltin[i].name;
        face->primary = i < kFirstCjkFace;
        // Added whether or not it opened, because the position is the face's number; users of the
        // list test ft for null instead.
        faces_.push_back(std::move(face));
    }
}

GlyphFaces::~GlyphFaces() {
    faces_.clear();  // before the library that owns them
}

CellMetrics GlyphFaces::metrics(float pixels) {
    FT_Face face = faces_[0]->ft;
    CellMetrics metrics;
    metrics.height = pixels;
    if (!face) return metrics;
    // REAL_DIM scales the face so that ascender to descender fills the requested height, which
    // makes a line of text exactly one cell high.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, to_26_6(pixels), 0, 0};
    FT_Request_Size(face, &request);
    // Ascent and advance are rounded up to whole pixels, so baselines and columns do not drift by
    // fractions. The 0.6 below only stands in when 'M' cannot be loaded.
    metrics.ascent = static_cast<float>(ceil_pixels(face->size->metrics.ascender));
    metrics.width = pixels * 0.6f;
    if (FT_Load_Char(face, 'M', kOutlineLoad) == 0)
        metrics.width = static_cast<float>(ceil_pixels(face->glyph->advance.x));
    return metrics;
}

const std::string& GlyphFaces::face_name(int face) const { return faces_[static_cast<std::size_t>(face)]->name; }

bool GlyphFaces::has_character(int face, char32_t character) const {
    FT_Face ft = faces_[static_cast<std::size_t>(face)]->ft;
    return ft && FT_Get_Char_Index(ft, character) != 0;
}

int GlyphFaces::open_installed(const platform::FontFile& file) {
    const auto key = std::make_pair(file.path, file.face_index);
    if (auto it = installed_.find(key); it != installed_.end()) return it->second;
    auto face = std::make_unique<Face>();
    face->name = file.path;
    int id = -1;
    if (FT_New_Face(library_->ft, file.path.c_str(), file.face_index, &face->ft) == 0) {
        face->bitmap_only = !FT_IS_SCALABLE(face->ft) && FT_HAS_FIXED_SIZES(face->ft);
        id = static_cast<int>(faces_.size());
        faces_.push_back(std::move(face));
    } else {
        // Keeps the destructor from closing a face that never opened.
        face->ft = nullptr;
    }
    // Failures are stored as -1, so a file that cannot be opened is not tried again.
    installed_[key] = id;
    return id;
}

std::optional<int> GlyphFaces::installed_face(char32_t character, bool colour) {
    // The lowest bit holds the colour flag, so U+1F600 has separate keys for its colour and plain
    // lookups.
    const std::uint64_t key = (std::uint64_t{character} << 1) | (colour ? 1 : 0);
    if (auto it = fallback_.find(key); it != fallback_.end()) return it->second;
    std::optional<int> found;
    if (auto file = platform::installed_face_with(character, colour)) {
        int id = open_installed(*file);
        // The face is checked itself, since the file named by the platform may fail to open or
        // lack the character.
        if (id >= 0 && has_character(id, character)) found = id;
    }
    // An empty result is remembered too, which spares a platform search each time a missing
    // character is asked for.
    fallback_[key] = found;
    return found;
}

FaceGlyph GlyphFaces::find(char32_t character, GlyphStyle style, bool emoji, i18n::Language language) {
    auto in = [&](int face) -> std::optional<FaceGlyph> {
        FT_Face ft = faces_[static_cast<std::size_t>(face)]->ft;
        if (!ft) return std::nullopt;
        // FreeType returns index 0 for a character the face does not have.
        if (FT_UInt index = FT_Get_Char_Index(ft, character)) return FaceGlyph{face, index};
        return std::nullopt;
    };
    const int own = static_cast<int>(style);
    // Only a face with nothing but fixed-size strikes counts as a colour picture here; otherwise
    // the emoji goes through the ordinary search below.
    if (emoji)
        if (auto face = installed_face(character, true); face && faces_[static_cast<std::size_t>(*face)]->bitmap_only)
            if (auto found = in(*face)) return *found;
    if (auto found = in(own)) return *found;
    // A character missing in bold or italic is taken from the regular face before any other design
    // is tried.
    if (auto found = in(0)) return *found;
    for (CjkSet set : cjk_order(language))
        if (auto found = in(kFirstCjkFace + static_cast<int>(set))) return *found;
    if (auto found = in(kSymbolsFace)) return *found;
    if (auto face = installed_face(character, false))
        if (auto found = in(*face)) return *found;
    // Glyph 0 is the font's own sign for a missing character, so the cell shows that instead of
    // staying blank.
    return FaceGlyph{own, 0};
}

std::optional<GlyphBitmap> GlyphFaces::render(FaceGlyph glyph, float pixels, int span) {
    Face& face = *faces_[static_cast<std::size_t>(glyph.face)];
    if (!face.ft) return std::nullopt;
    // Has to come before any load below: metrics() resizes face 0 and loads 'M' into its slot,
    // which would replace a glyph already loaded there.
    const CellMetrics grid = metrics(pixels);
    const float cells = grid.width * static_cast<float>(span);
    GlyphBitmap out;
    FT_Face ft = face.ft;

    if (face.bitmap_only) {
        // The largest strike, scaled down to the cells.
        int best = 0;
        // Starting from the largest strike means the averaging has the most detail to work with.
        for (int i = 1; i < ft->num_fixed_sizes; ++i)
            if (ft->available_sizes[i].height > ft->available_sizes[best].height) best = i;
        if (FT_Select_Size(ft, best) != 0 || FT_Load_Glyph(ft, glyph.index, FT_LOAD_COLOR) != 0) return std::nullopt;
        if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return std::nullopt;
        const FT_Bitmap& bitmap = ft->glyph->bitmap;
        if (bitmap.width == 0 || bitmap.rows == 0) return out;
        // The tighter side decides, which keeps the proportions: a 136 x 128 strike in 20 x 20
        // pixels is scaled by 20 / 136 and becomes 20 x 19.
        const double scale = std::min(static_cast<double>(cells) / bitmap.width,
                                      static_cast<double>(grid.height) / bitmap.rows);
        const int width = std::max(1, static_cast<int>(std::lround(bitmap.width * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(bitmap.rows * scale)));
        if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            scale_colour(bitmap, width, height, out);
            out.colour = true;
        } else {
            copy_coverage(bitmap, out);
        }
        out.left = static_cast<int>(std::lround((cells - static_cast<float>(out.width)) / 2));
        out.top = static_cast<int>(std::lround((grid.height - static_cast<float>(out.height)) / 2));
        return out;
    }

    // Outlines: the style faces at the grid's size; any other face at the
    // same em, smaller when its glyph would overflow the cells.
    FT_Face primary = faces_[0]->ft;
    // The em size the regular face ends up with when its full height is `pixels`. With 1000 units
    // per em, ascender 1020 and descender -300, 20 pixels give an em of about 15.2. The descender
    // is negative, hence the subtraction.
    const float em = primary ? pixels * static_cast<float>(primary->units_per_EM) /
                                   static_cast<float>(primary->ascender - primary->descender)
                             : pixels;
    auto load = [&](float size) {
        FT_Size_RequestRec request{face.primary ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL, 0,
                                   to_26_6(size), 0, 0};
        return FT_Request_Size(ft, &request) == 0 && FT_Load_Glyph(ft, glyph.index, kOutlineLoad) == 0;
    };
    if (!load(face.primary ? pixels : em)) return std::nullopt;
    float advance = static_cast<float>(ft->glyph->advance.x) / 64.0f;
    // Half a pixel of overflow is tolerated. Beyond that the em shrinks in proportion: an advance
    // of 15 in cells of 10 loads again at two thirds. The advance is then read anew, as the
    // centring below depends on it.
    if (!face.primary && advance > cells + 0.5f) {
        if (!load(em * cells / advance)) return std::nullopt;
        advance = static_cast<float>(ft->glyph->advance.x) / 64.0f;
    }
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT) != 0) return std::nullopt;
    copy_coverage(ft->glyph->bitmap, out);
    // A mark without advance sits after the character it marks; a glyph of
    // another face is centred in its cells.
    float pen = 0;
    // Such marks usually have their outline left of the origin, so a pen at the right edge of the
    // cells puts them over the cell. A face that is not primary with an advance of 16 in 20 pixels
    // starts at 2.
    if (advance == 0)
        pen = cells;
    else if (!face.primary)
        pen = std::max(0.0f, std::round((cells - advance) / 2));
    out.left = static_cast<int>(pen) + ft->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline, while cells count downwards from their top:
    // ascent 16 and bitmap_top 12 give row 4.
    out.top = static_cast<int>(grid.ascent) - ft->glyph->bitmap_top;
    return out;
}

bool is_emoji_presentation(char32_t c) {
    // From U+1F000 up, one broad range counts as emoji, less the block U+1F100 to U+1F1E5, of
    // which only U+1F18E stays in. U+1F130 is therefore text, and so is everything above U+1FAFF.
    if (c >= 0x1F000) return (c >= 0x1F004 && c <= 0x1FAFF) && !(c >= 0x1F100 && c <= 0x1F1E5 && c != 0x1F18E);
    // The array size must match the number of pairs: a larger one would add {0, 0} pairs, which
    // match U+0000.
    static constexpr std::array<std::pair<char32_t, char32_t>, 33> kRanges{{
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    }};
    return std::ranges::any_of(kRanges, [c](const auto& r) { return c >= r.first && c <= r.second; });
}

}  // namespace skelvane::ui
