/*
 * Checks how text becomes an interface language. A string can be an exact code, a system locale or
 * a user setting; the setting is tried as a code first, and the locale decides when that fails.
 * Locale lookup ends in English, so it gives an answer for unknown or empty input too.
 */
#include "i18n/language_choice.hpp"

#include <gtest/gtest.h>

namespace skelvane::i18n {
namespace {

TEST(LanguageChoice, CodesAreExact) {
    // The round trip also proves that no two languages share a code.
    for (Language language : LANGUAGES) EXPECT_EQ(parse_language_code(language_code(language)), language);
    // Codes match byte for byte: other case, an underscore, outer spaces or a bare "zh" fail, and
    // "in" fails here although the locale rule takes it.
    for (std::string_view text : {"auto", "in", "PT-BR", "pt-br", "pt_BR", " ru", "ru ", "", "zh"})
        EXPECT_EQ(parse_language_code(text), std::nullopt) << text;
}

TEST(LanguageChoice, LocaleMapsByPrimarySubtagOnly) {
    // The part before the first '-', '_', '.' or '@' decides, in any case. "-ru" has an empty
    // first part, so it gives English.
    const std::vector<std::pair<std::string_view, Language>> cases{
        {"pt_PT", Language::PortugueseBrazil},
        {"pt-BR", Language::PortugueseBrazil},
        {"zh-Hant-TW", Language::ChineseSimplified},
        {"EN-us", Language::English},
        {"de@euro", Language::German},
        {"ru_RU.UTF-8", Language::Russian},
        {"RU", Language::Russian},
        {"ja_JP.eucJP", Language::Japanese},
        {"ko-KR", Language::Korean},
        {"fr_CA", Language::French},
        {"it", Language::Italian},
        {"es_MX", Language::Spanish},
        {"id_ID", Language::Indonesian},
        {"in-ID", Language::Indonesian},
        {"C.UTF-8", Language::English},
        {"POSIX", Language::English},
        {"", Language::English},
        {"fil-PH", Language::English},
        {"x", Language::English},
        {"nl_NL", Language::English},
        {"-ru", Language::English},
    };
    for (const auto& [locale, expected] : cases) EXPECT_EQ(language_from_locale(locale), expected) << locale;
}

TEST(LanguageChoice, SettingPicksTheLanguageElseTheSystemLocale) {
    EXPECT_EQ(language_from_str("pt-BR"), Language::PortugueseBrazil);
    // "de_AT" is no code, so this falls through to the locale rule.
    EXPECT_EQ(language_from_str("de_AT"), Language::German);
    EXPECT_EQ(effective_language("ja", "de_DE.UTF-8"), Language::Japanese);
    EXPECT_EQ(effective_language("auto", "de_DE.UTF-8"), Language::German);
    EXPECT_EQ(effective_language("de", "de_DE.UTF-8"), effective_language("auto", "de_DE.UTF-8"));
    EXPECT_EQ(effective_language("auto", ""), Language::English);
    // Not a code: treated like "auto".
    EXPECT_EQ(effective_language("in", "ru_RU"), Language::Russian);
    // The setting is not retried as a locale: as one, "PT-BR" would give Portuguese, but the
    // system's "ko_KR" wins.
    EXPECT_EQ(effective_language("PT-BR", "ko_KR"), Language::Korean);
}

TEST(LanguageChoice, NativeNames) {
    EXPECT_EQ(native_name(Language::Russian), "Русский");
    EXPECT_EQ(native_name(Language::PortugueseBrazil), "Português (Brasil)");
    EXPECT_EQ(native_name(Language::Japanese), "日本語");
    EXPECT_EQ(native_name(Language::Korean), "한국어");
    EXPECT_EQ(native_name(Language::ChineseSimplified), "简体中文");
    EXPECT_EQ(native_name(Language::Indonesian), "Bahasa Indonesia");
}

}  // namespace
}  // namespace skelvane::i18n
