/*
 * Maps a language setting or a system locale to one of the supported languages. An exact code
 * match is tried first; failing that, only the primary subtag of a locale counts, and English is
 * the last resort. The functions keep no state, and unknown text is not an error for the locale
 * lookups.
 */
#include "i18n/language_choice.hpp"

#include <array>
#include <utility>

namespace skelvane::i18n {
namespace {

// Primary subtags other than "en" that have a language of their own.
constexpr std::array<std::pair<std::string_view, Language>, 10> PRIMARY_SUBTAGS{{
    {"ru", Language::Russian},
    {"es", Language::Spanish},
    {"pt", Language::PortugueseBrazil},
    {"de", Language::German},
    {"fr", Language::French},
    {"it", Language::Italian},
    {"ja", Language::Japanese},
    {"ko", Language::Korean},
    {"zh", Language::ChineseSimplified},
    {"id", Language::Indonesian},
}};

// In the order of the Language enum, which native_name uses as the index.
constexpr std::array<std::string_view, 11> NATIVE_NAMES_BY_LANGUAGE{
    "Русский",  "English", "Español", "Português (Brasil)", "Deutsch",          "Français",
    "Italiano", "日本語",  "한국어",  "简体中文",           "Bahasa Indonesia",
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Language> parse_language_code(std::string_view text) {
    for (Language language : LANGUAGES)
        if (language_code(language) == text) return language;
    return std::nullopt;
}

Language language_from_locale(std::string_view locale) {
    std::string primary;
    for (char c : locale) {
        // Region, encoding and modifier are cut off: "pt_BR.UTF-8" leaves "pt", and "zh-TW" leaves
        // "zh", which gives simplified Chinese.
        if (c == '-' || c == '_' || c == '.' || c == '@') break;
        primary += ascii_lower(c);
    }
    // Catches "C", "POSIX" and empty text as well as three-letter subtags.
    if (primary.size() != 2) return Language::English;
    if (primary == "in") return Language::Indonesian;  // the older code for Indonesian
    for (const auto& [subtag, language] : PRIMARY_SUBTAGS)
        if (subtag == primary) return language;
    return Language::English;
}

Language language_from_str(std::string_view text) {
    if (auto code = parse_language_code(text)) return *code;
    return language_from_locale(text);
}

Language effective_language(std::string_view setting, std::string_view system_locale) {
    // "auto" is not a code, so like any unknown setting it falls through to the system locale.
    if (auto code = parse_language_code(setting)) return *code;
    return language_from_locale(system_locale);
}

std::string_view native_name(Language language) {
    return NATIVE_NAMES_BY_LANGUAGE.at(static_cast<std::size_t>(language));
}

}  // namespace skelvane::i18n
