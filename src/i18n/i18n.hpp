#pragma once
// Interface texts are Russian literals at their point of use and, at the same
// time, the keys of the built-in catalogues.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace skelvane::i18n {

enum class Language : std::uint8_t {
    Russian,
    English,
    Spanish,
    PortugueseBrazil,
    German,
    French,
    Italian,
    Japanese,
    Korean,
    ChineseSimplified,
    Indonesian,
};

// The order in which languages are offered; the catalogue table follows it.
inline constexpr std::array<Language, 11> LANGUAGES{
    Language::English,           Language::Russian,    Language::Spanish,
    Language::PortugueseBrazil,  Language::German,     Language::French,
    Language::Italian,           Language::Japanese,   Language::Korean,
    Language::ChineseSimplified, Language::Indonesian,
};

std::size_t language_index(Language language);
Language language_at(std::size_t index);
// "ru", "en", "es", "pt-BR", "de", "fr", "it", "ja", "ko", "zh-CN", "id".
std::string_view language_code(Language language);

struct PluralText {
    std::string other;
    std::optional<std::string> one;
};
// Plain text, or the forms of a plural entry.
using CatalogueEntry = std::variant<std::string, PluralText>;
// Looked up by string_view without building a key string: every interface
// text is looked up on every frame.
struct CatalogueKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using Catalogue = std::unordered_map<std::string, CatalogueEntry, CatalogueKeyHash, std::equal_to<>>;

enum class PluralCategory { One, Few, Many, Other };

struct TrArg {
    std::string_view name;
    std::string value;
};

// Translating now: `tr` gives `text` in the current interface language,
// filled with `args` when they are given; with a language first, in that
// language. A text without a catalogue entry stays Russian.
std::string tr(std::string_view text);
std::string tr(std::string_view text, std::initializer_list<TrArg> args);
std::string tr(Language language, std::string_view text);
// Fills named placeholders of an already translated text, left to right;
// names without an argument stay as written, inserted values are not
// scanned again.
std::string tr_args(std::string text, std::span<const TrArg> args);
std::string tr_args(std::string text, std::initializer_list<TrArg> args);
// The form of a plural key for `n`, with "{n}" filled; in the current
// language, or in the one given.
std::string tr_plural(std::string_view key, std::uint64_t n);
std::string tr_plural(Language language, std::string_view key, std::uint64_t n);
PluralCategory plural_category(Language language, std::uint64_t n);

Language current_language();
void set_current_language(Language language);

const Catalogue* catalogue_for(Language language);
void init_catalogues();
std::expected<Catalogue, std::string> parse_catalogue(std::string_view text);
// One slot per language; empty for Russian and for a catalogue that fails
// (which is logged). The second form reads the texts from `text_of` in place
// of the built-in ones.
using CatalogueTable = std::array<std::optional<Catalogue>, 11>;
CatalogueTable load_catalogues(std::span<const Language> languages);
CatalogueTable load_catalogues(std::span<const Language> languages,
                               const std::function<std::string_view(Language)>& text_of);

}  // namespace skelvane::i18n
