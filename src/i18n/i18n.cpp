/*
 * Turns Russian interface texts into the current language by looking them up in catalogues parsed
 * from embedded TOML. The catalogue table is built once, on first use or by init_catalogues, and
 * never changes afterwards, so lookups need no lock; the only mutable state is the atomic current
 * language. A lookup goes from tr or tr_plural through find_entry to a table slot, and a missing
 * slot or entry falls back to the Russian key. Placeholders are filled last, after the text is
 * chosen.
 */
#include "i18n/i18n.hpp"

#include <atomic>
#include <mutex>

#include "core/log.hpp"
#include "core/toml_document.hpp"
#include "embedded/catalogues.hpp"

namespace skelvane::i18n {
namespace {

// In the order of the Language enum, not of LANGUAGES: English is 1 here but 0 there. A new
// language must be added at its enum position.
constexpr std::array<std::string_view, 11> CODES_BY_LANGUAGE{"ru", "en", "es", "pt-BR", "de", "fr",
                                                             "it", "ja", "ko", "zh-CN", "id"};

std::atomic<Language> current{Language::Russian};

std::string_view builtin_text(Language language) {
    std::string file_name = std::string(language_code(language)) + ".toml";
    for (const auto& file : embedded::catalogues())
        if (file.name == file_name) return file.bytes;
    return {};
}

const CatalogueTable& table() {
    // A function-local static: the first caller loads, and other threads arriving meanwhile wait
    // for it.
    static const CatalogueTable loaded = load_catalogues(LANGUAGES);
    return loaded;
}

const CatalogueEntry* find_entry(Language language, std::string_view text) {
    const Catalogue* catalogue = catalogue_for(language);
    if (!catalogue || catalogue->empty()) return nullptr;
    auto it = catalogue->find(text);
    return it == catalogue->end() ? nullptr : &it->second;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement containing `from` is not
    // expanded again. `from` must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::size_t language_index(Language language) {
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i)
        if (LANGUAGES[i] == language) return i;
    // The place of Russian in LANGUAGES, whose slot is empty, so an unknown value shows the
    // Russian texts.
    return 1;
}

Language language_at(std::size_t index) { return LANGUAGES.at(index); }

std::string_view language_code(Language language) { return CODES_BY_LANGUAGE.at(static_cast<std::size_t>(language)); }

std::expected<Catalogue, std::string> parse_catalogue(std::string_view text) {
    auto parsed = parse_toml(text);
    if (!parsed) return std::unexpected(parsed.error().render());
    const toml::table& root = *parsed;
    Catalogue catalogue;
    catalogue.reserve(root.size());
    for (const auto& [key, value] : root) {
        std::string name(key.str());
        if (auto plain = value.value_exact<std::string>()) {
            catalogue.emplace(std::move(name), std::move(*plain));
        } else if (const toml::table* forms = value.as_table()) {
            auto other = (*forms)["other"].value_exact<std::string>();
            // The other form is what a plural falls back to, so an entry without it rejects the
            // whole catalogue; one may be absent.
            if (!other) return std::unexpected("«" + name + "»: нет other");
            catalogue.emplace(std::move(name),
                              PluralText{std::move(*other), (*forms)["one"].value_exact<std::string>()});
        } else {
            return std::unexpected("«" + name + "»: ожидается строка или таблица");
        }
    }
    return catalogue;
}

CatalogueTable load_catalogues(std::span<const Language> languages) { return load_catalogues(languages, builtin_text); }

CatalogueTable load_catalogues(std::span<const Language> languages,
                               const std::function<std::string_view(Language)>& text_of) {
    CatalogueTable slots;
    // Slot i belongs to languages[i], while catalogue_for finds slots by language_index. The two
    // agree because table() passes LANGUAGES in its own order.
    for (std::size_t i = 0; i < languages.size() && i < slots.size(); ++i) {
        Language language = languages[i];
        if (language == Language::Russian) continue;
        auto catalogue = parse_catalogue(text_of(language));
        if (catalogue) {
            slots[i] = std::move(*catalogue);
        } else {
            log::i18n()->error("каталог перевода {}: {}", language_code(language), catalogue.error());
        }
    }
    return slots;
}

void init_catalogues() { (void)table(); }

const Catalogue* catalogue_for(Language language) {
    const auto& slot = table()[language_index(language)];
    return slot ? &*slot : nullptr;
}

// Relaxed order is enough: the value stands alone and publishes no other data.
Language current_language() { return current.load(std::memory_order_relaxed); }
void set_current_language(Language language) { current.store(language, std::memory_order_relaxed); }

std::string tr(Language language, std::string_view text) {
    const CatalogueEntry* entry = find_entry(language, text);
    if (!entry) return std::string(text);
    if (const auto* plain = std::get_if<std::string>(entry)) return *plain;
    // A plural entry asked for without a count gives its general form.
    return std::get<PluralText>(*entry).other;
}

std::string tr(std::string_view text) { return tr(current_language(), text); }

std::string tr(std::string_view text, std::initializer_list<TrArg> args) { return tr_args(tr(text), args); }

std::string tr_args(std::string text, std::span<const TrArg> args) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        out.append(text, pos, open - pos);
        std::size_t close = text.find('}', open + 1);
        const TrArg* arg = nullptr;
        if (close != std::string::npos) {
            std::string_view name(text.data() + open + 1, close - open - 1);
            for (const auto& candidate : args)
                if (candidate.name == name) {
                    arg = &candidate;
                    break;
                }
        }
        if (arg) {
            out += arg->value;
            pos = close + 1;
        } else {
            // An unknown or unclosed brace is copied alone and the scan resumes right after it, so
            // "{x {t}" with t = 7 becomes "{x 7".
            out += '{';
            pos = open + 1;
        }
    }
    if (pos < text.size()) out.append(text, pos);
    return out;
}

std::string tr_args(std::string text, std::initializer_list<TrArg> args) {
    return tr_args(std::move(text), std::span<const TrArg>(args.begin(), args.size()));
}

PluralCategory plural_category(Language language, std::uint64_t n) {
    switch (language) {
        case Language::Russian: {
            // 21 is One, 22 is Few and 25 is Many; the mod100 tests keep 11 to 14 in Many, so 11
            // is not One and 12 is not Few.
            auto mod10 = n % 10, mod100 = n % 100;
            if (mod10 == 1 && mod100 != 11) return PluralCategory::One;
            if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return PluralCategory::Few;
            return PluralCategory::Many;
        }
        case Language::French:
        // Zero counts as singular here, unlike in English.
        case Language::PortugueseBrazil: return n <= 1 ? PluralCategory::One : PluralCategory::Other;
        case Language::English:
        case Language::Spanish:
        case Language::German:
        case Language::Italian: return n == 1 ? PluralCategory::One : PluralCategory::Other;
        case Language::Japanese:
        case Language::Korean:
        case Language::ChineseSimplified:
        case Language::Indonesian: return PluralCategory::Other;
    }
    return PluralCategory::Other;
}

std::string tr_plural(Language language, std::string_view key, std::uint64_t n) {
    std::string chosen;
    if (const CatalogueEntry* entry = find_entry(language, key)) {
        if (const auto* plain = std::get_if<std::string>(entry)) {
            chosen = *plain;
        } else {
            const auto& forms = std::get<PluralText>(*entry);
            // Categories beyond One take the other form, as does One when the catalogue has no
            // form for it.
            chosen = (plural_category(language, n) == PluralCategory::One && forms.one) ? *forms.one : forms.other;
        }
    } else {
        std::size_t wanted = 0;
        // Without an entry the key itself is shown, and its forms are Russian, so the Russian rule
        // applies whatever language was asked for.
        switch (plural_category(Language::Russian, n)) {
            case PluralCategory::One: wanted = 0; break;
            case PluralCategory::Few: wanted = 1; break;
            default: wanted = 2; break;
        }
        std::size_t begin = 0, index = 0;
        for (;;) {
            std::size_t bar = key.find('|', begin);
            // Takes the form numbered wanted, or the last one when the key has fewer. For "{n}
            // файл|{n} файла|{n} файлов" and n = 5, wanted is 2 and the result is "5 файлов".
            if (index == wanted || bar == std::string_view::npos) {
                chosen = std::string(key.substr(begin, bar == std::string_view::npos ? key.npos : bar - begin));
                break;
            }
            begin = bar + 1;
            ++index;
        }
    }
    replace_all(chosen, "{n}", std::to_string(n));
    return chosen;
}

std::string tr_plural(std::string_view key, std::uint64_t n) { return tr_plural(current_language(), key, n); }

}  // namespace skelvane::i18n
