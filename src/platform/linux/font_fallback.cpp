// Fontconfig's matching: the pattern asks for a monospaced face with the
// character (and colour, when asked); the character set outranks the family
// in fontconfig's order, so the best match has the character whenever any
// installed face has it. The match is checked anyway: with colour asked for,
// a colour face without the character can win.
#include <fontconfig/fontconfig.h>

#include "platform/font_fallback.hpp"

namespace skelvane::platform {
namespace {

FcConfig* configuration() {
    // Loaded once for the run; scanning the font folders is the costly part.
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return config;
}

std::optional<FontFile> best_match(char32_t character, bool colour) {
    FcConfig* config = configuration();
    if (!config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (colour) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::optional<FontFile> found;
    if (match) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        FcBool is_colour = FcFalse;
        FcPatternGetBool(match, FC_COLOR, 0, &is_colour);
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, character) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (!colour || is_colour)) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            found = FontFile{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

std::optional<FontFile> installed_face_with(char32_t character, bool colour) {
    if (colour)
        if (auto face = best_match(character, true)) return face;
    return best_match(character, false);
}

}  // namespace skelvane::platform
