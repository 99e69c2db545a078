// The built-in catalogues as files: each parses, holds the same keys in the
// same order as every other, and keeps every placeholder of its key.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "embedded/catalogues.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::i18n {
namespace {

constexpr std::string_view HEADER = "# Перевод интерфейса Skelvane: ключ — русская строка (см. src/i18n).";

// The key as it stands between the quotes, with escapes not decoded.
struct Line {
    std::string key;
};

// Reads the text line by line without parse_catalogue, so that the order of the entries and a key
// given twice stay visible. The first line goes to `header`, every later one yields an entry. A
// newline at the very end adds no empty line, because the loop stops once `pos` reaches the size.
std::vector<Line> entry_lines(std::string_view text, std::string& header) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            header = std::string(line);
            first = false;
            continue;
        }
        std::size_t close = line.find("\" = ");
        // Blank lines and comments below the header count as malformed too.
        if (line.empty() || line.front() != '"' || close == std::string_view::npos) {
            // Kept as an entry under a name no key should have, so the comparison or lookup of
            // keys fails and shows the line.
            lines.push_back({"<malformed> " + std::string(line)});
            continue;
        }
        // In `"a" = "A"` the closing quote is at 2, so one character from position 1 is the key.
        lines.push_back({std::string(line.substr(1, close - 1))});
    }
    return lines;
}

// Collects the names between braces, with repeats. An opening brace that is never closed ends the
// search.
std::multiset<std::string> placeholders(std::string_view text) {
    std::multiset<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        std::string_view name = text.substr(open + 1, close - open - 1);
        // Inline tables of plural entries open with "{ one" / "{ other".
        if (!name.empty() && name.find(' ') == std::string_view::npos && name.find('"') == std::string_view::npos)
            names.emplace(name);
    }
    return names;
}

// A plural key repeats its placeholders in each form: {n} stands three times in the key but once
// in a translation. Only the sets of names can be compared.
std::set<std::string> distinct(const std::multiset<std::string>& names) { return {names.begin(), names.end()}; }

// All texts a translator wrote for one entry: the plain text, or "other" and, where given, "one".
std::vector<std::string> plural_forms(const CatalogueEntry& entry) {
    if (const auto* plain = std::get_if<std::string>(&entry)) return {*plain};
    const auto& plural = std::get<PluralText>(entry);
    std::vector<std::string> forms{plural.other};
    if (plural.one) forms.push_back(*plural.one);
    return forms;
}

TEST(CatalogueFiles, AllTenParseWithTheSameKeysInTheSameOrder) {
    auto files = embedded::catalogues();
    ASSERT_EQ(files.size(), 10u);

    std::vector<std::string> reference_keys;
    // The first file sets the key order for the rest, so a failure in a later file may come from a
    // key missing in the first.
    for (const auto& file : files) {
        SCOPED_TRACE(std::string(file.name));
        auto parsed = parse_catalogue(file.bytes);
        ASSERT_TRUE(parsed) << parsed.error();

        std::string header;
        auto lines = entry_lines(file.bytes, header);
        EXPECT_EQ(header, HEADER);
        EXPECT_TRUE(file.bytes.ends_with('\n'));
        // The 476 texts of the interface foundation, and those added after them.
        ASSERT_GE(lines.size(), 476u);
        // The parsed catalogue holds a key once, while the scan counts lines; equal sizes rule out
        // duplicates.
        EXPECT_EQ(parsed->size(), lines.size());  // no key twice

        std::vector<std::string> keys;
        for (const auto& line : lines) keys.push_back(line.key);
        // Empty only for the first file, as at least 476 lines were required above.
        if (reference_keys.empty())
            reference_keys = keys;
        else
            EXPECT_EQ(keys, reference_keys);

        std::size_t plural_count = 0;
        for (const auto& line : lines) {
            SCOPED_TRACE(line.key);
            auto entry = parsed->find(line.key);
            ASSERT_NE(entry, parsed->end());
            // A bar in the key marks a plural text; such a key needs a table and any other key a
            // plain string.
            bool plural_key = line.key.find('|') != std::string::npos;
            EXPECT_EQ(plural_key, std::holds_alternative<PluralText>(entry->second));
            plural_count += plural_key;
            for (const auto& form : plural_forms(entry->second))
                EXPECT_EQ(distinct(placeholders(form)), distinct(placeholders(line.key))) << form;
        }
        // An exact count: adding a plural text to the catalogues means raising it.
        EXPECT_EQ(plural_count, 3u);
    }
}

TEST(CatalogueFiles, PluralEntriesHaveOneExactlyWhereTheLanguageNeedsIt) {
    const std::string key = "{n} объект|{n} объекта|{n} объектов";
    for (Language language : LANGUAGES) {
        // Russian is the source language and has no catalogue to look into.
        if (language == Language::Russian) continue;
        SCOPED_TRACE(std::string(language_code(language)));
        const Catalogue* catalogue = catalogue_for(language);
        ASSERT_NE(catalogue, nullptr);
        const auto& entry = std::get<PluralText>(catalogue->at(key));
        // Count 1 tells whether the language has a singular at all. Japanese and Indonesian put it
        // under Other, so a "one" there would never be chosen and must be absent.
        bool has_one_category = plural_category(language, 1) == PluralCategory::One;
        EXPECT_EQ(entry.one.has_value(), has_one_category);
    }
    EXPECT_EQ(tr_plural(Language::English, key, 1), "1 item");
    EXPECT_EQ(tr_plural(Language::English, key, 2), "2 items");
}

}  // namespace
}  // namespace skelvane::i18n
