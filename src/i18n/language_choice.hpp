#pragma once
// Which language the interface shows: the `language` setting ("auto" or a
// language code), with "auto" following the system's preferred language.
#include <optional>
#include <string>
#include <string_view>

#include "i18n/i18n.hpp"

namespace skelvane::i18n {

// The language whose code is exactly `text` (case-sensitive, no trimming).
std::optional<Language> parse_language_code(std::string_view text);
// The supported language nearest to a system locale text; English when
// nothing matches.
Language language_from_locale(std::string_view locale);
// A code, else a locale text.
Language language_from_str(std::string_view text);
// The language a `language` setting stands for on a system with this locale
// (platform::system_locale, read once at start-up).
Language effective_language(std::string_view setting, std::string_view system_locale);
// The language's own name for itself, as the language picker shows it.
std::string_view native_name(Language language);

}  // namespace skelvane::i18n
