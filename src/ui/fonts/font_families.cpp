#include "ui/fonts/font_families.hpp"

namespace skelvane::ui {
namespace {

const CjkFaces& faces_of(CjkSet set) { return CJK_SETS[static_cast<std::size_t>(set)]; }

BuiltinFont family_font(FontFamily family) {
    switch (family) {
        case FontFamily::Proportional: return BuiltinFont::Inter;
        case FontFamily::Monospace: return BuiltinFont::Mono;
        case FontFamily::InterSemibold: return BuiltinFont::InterSemibold;
        case FontFamily::MonoBold: return BuiltinFont::MonoBold;
    }
    return BuiltinFont::Inter;
}

// The toolkit sizes a face by its line height (ascender to descender), not
// by its em: at one nominal size the CJK faces (line height 1.448 em) would
// get a sixth smaller em than Inter (1.21 em) and a tenth smaller than
// JetBrains Mono (1.32 em). These ratios give every merged face the em of
// its family's own font, which is what an unscaled face means in a toolkit
// that sizes by the em.
float cjk_size_scale(FontFamily family) { return is_monospace(family) ? 1.1f : 1.2f; }

}  // namespace

bool is_monospace(FontFamily family) { return family == FontFamily::Monospace || family == FontFamily::MonoBold; }

std::string_view family_font_name(FontFamily family) {
    switch (family) {
        case FontFamily::Proportional: return "inter";
        case FontFamily::Monospace: return "mono";
        case FontFamily::InterSemibold: return "inter-semibold";
        case FontFamily::MonoBold: return "mono-bold";
    }
    return "inter";
}

std::array<CjkSet, 3> cjk_order(i18n::Language language) {
    switch (language) {
        case i18n::Language::Japanese: return {CjkSet::Jp, CjkSet::Kr, CjkSet::Sc};
        case i18n::Language::Korean: return {CjkSet::Kr, CjkSet::Jp, CjkSet::Sc};
        default: return {CjkSet::Sc, CjkSet::Jp, CjkSet::Kr};
    }
}

std::vector<FontSource> family_sources(FontFamily family, i18n::Language language) {
    std::vector<FontSource> sources;
    sources.push_back({std::string(family_font_name(family)), family_font(family)});
    sources.push_back({"symbols", BuiltinFont::Symbols});
    const bool mono = is_monospace(family);
    for (CjkSet set : cjk_order(language)) {
        const CjkFaces& faces = faces_of(set);
        sources.push_back({"cjk-" + std::string(faces.key) + (mono ? "-mono" : "-sans"), BuiltinFont::Cjk,
                           mono ? faces.mono_index : faces.sans_index, cjk_size_scale(family)});
    }
    return sources;
}

}  // namespace skelvane::ui
