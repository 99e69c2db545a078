/*
 * Covers translation from the lookup of a text to the loading of catalogues. The Russian text is
 * itself the key, so a failed lookup still gives readable output. Plural texts pass through a
 * category chosen by language and count, then a form, then the filling of {n}. The current
 * language is shared by the process, and tests that change it set Russian again before they end.
 * The loading tests use small catalogues of their own instead of the built-in ones.
 */
#include "i18n/i18n.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/log.hpp"
#include "i18n/error_context.hpp"

namespace skelvane::i18n {
namespace {

// A plural key joins the Russian forms with bars in the order One, Few, Many: 1 takes the first, 3
// the second and 5 the third.
constexpr std::string_view ITEMS = "{n} объект|{n} объекта|{n} объектов";

// Russian returns the key itself. In any language a text without an entry comes back unchanged,
// not empty and not as an error.
TEST(Translate, LooksUpExactTextsAndFallsBackToTheSource) {
    EXPECT_EQ(tr(Language::Russian, "Пароль"), "Пароль");
    EXPECT_EQ(tr(Language::English, "Пароль"), "Password");
    for (Language language : LANGUAGES) {
        EXPECT_EQ(tr(language, "Текст, которого нет ни в одном каталоге"), "Текст, которого нет ни в одном каталоге");
        EXPECT_EQ(tr(language, ""), "");
    }
    // A plural entry looked up as plain text gives its "other" form unfilled.
    EXPECT_EQ(tr(Language::English, ITEMS), "{n} items");
}

TEST(Translate, CurrentLanguageIsUsedByTheCurrentForms) {
    set_current_language(Language::English);
    EXPECT_EQ(current_language(), Language::English);
    EXPECT_EQ(tr("Пароль"), "Password");
    EXPECT_EQ(tr("Пароль для {address}", {{"address", "user@host"}}), "Password for user@host");
    EXPECT_EQ(tr_plural(ITEMS, 1), "1 item");
    // Checks the switch back and also leaves the language as other tests expect it.
    set_current_language(Language::Russian);
    EXPECT_EQ(tr("Пароль"), "Пароль");
    EXPECT_EQ(tr("Пароль для {address}", {{"address", "user@host"}}), "Пароль для user@host");
    EXPECT_EQ(tr_plural(ITEMS, 1), "1 объект");
}

// The context is translated when with_context() handles the failure, not when the error is
// rendered. The language changes between the two, and the message still reads in English. A
// success passes through and stays a success.
TEST(Translate, ErrorContextsAreTranslatedWhenTheOperationFails) {
    set_current_language(Language::English);
    Status failed = with_context(Status(fail("EOF")), "запуск shell");
    Status succeeded = with_context(Status(), "запуск shell");
    set_current_language(Language::Russian);
    EXPECT_EQ(failed.error().render(), "starting the shell: EOF");
    EXPECT_TRUE(succeeded);
}

TEST(Translate, LanguageListOrderAndCodes) {
    EXPECT_EQ(LANGUAGES.front(), Language::English);
    EXPECT_EQ(language_index(Language::Russian), 1u);
    EXPECT_EQ(language_index(Language::Indonesian), 10u);
    // language_at() and language_index() must be inverses over the whole list.
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) EXPECT_EQ(language_index(language_at(i)), i);
    EXPECT_EQ(language_code(Language::PortugueseBrazil), "pt-BR");
    EXPECT_EQ(language_code(Language::ChineseSimplified), "zh-CN");
    // No catalogue is the normal state for Russian, whose texts are the keys.
    EXPECT_EQ(catalogue_for(Language::Russian), nullptr);
    ASSERT_NE(catalogue_for(Language::English), nullptr);
}

// The text is filled in one pass, so a value holding "{path}" is inserted as it is and not filled
// again. Of two arguments with the same name the first wins. Unknown names and braces that are
// never closed stay in the text. In "{outer{e}}" only the inner {e} is replaced, which leaves
// "{outerx}".
TEST(FillPlaceholders, ReplacesNamedArgumentsOnly) {
    struct Case {
        std::string text;
        std::vector<TrArg> args;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Файл {path} повреждён ({e}); {backup_note}",
         {{"path", "/tmp/a"}, {"e", "bad"}},
         "Файл /tmp/a повреждён (bad); {backup_note}"},
        {"{e} and {e}", {{"e", "x"}}, "x and x"},
        {"lone { brace", {{"e", "x"}}, "lone { brace"},
        {"ends with {e", {{"e", "x"}}, "ends with {e"},
        {"value {e}", {{"e", "{e} {path}"}, {"path", "p"}}, "value {e} {path}"},
        {"first {e} wins", {{"e", "1"}, {"e", "2"}}, "first 1 wins"},
        {"no args {e}", {}, "no args {e}"},
        {"{outer{e}}", {{"e", "x"}}, "{outerx}"},
        {"{}", {{"", "empty"}}, "empty"},
        {"Кириллица {имя}!", {{"имя", "Ёж"}}, "Кириллица Ёж!"},
    };
    for (const auto& c : cases) EXPECT_EQ(tr_args(c.text, std::span<const TrArg>(c.args)), c.expected) << c.text;
}

// In Russian the last digit decides, except that 11 to 14 are Many: 21 and 101 are One, but 11 and
// 111 are not, and 112 is Many although 22 is Few. French and Brazilian Portuguese count 0 as One.
// Japanese and Indonesian have Other alone, even for 1.
TEST(PluralRules, CategoriesPerLanguage) {
    struct Case {
        Language language;
        std::vector<std::uint64_t> counts;
        PluralCategory expected;
    };
    const std::vector<Case> cases{
        {Language::Russian, {1, 21, 101, 1001}, PluralCategory::One},
        {Language::Russian, {2, 3, 4, 22, 104}, PluralCategory::Few},
        {Language::Russian, {0, 5, 11, 12, 14, 111, 112, 114, 1000}, PluralCategory::Many},
        {Language::French, {0, 1}, PluralCategory::One},
        {Language::PortugueseBrazil, {0, 1}, PluralCategory::One},
        {Language::French, {2, 21}, PluralCategory::Other},
        {Language::English, {1}, PluralCategory::One},
        {Language::German, {0, 2, 21}, PluralCategory::Other},
        {Language::Japanese, {0, 1, 2}, PluralCategory::Other},
        {Language::Indonesian, {1}, PluralCategory::Other},
    };
    for (const auto& c : cases)
        for (auto n : c.counts)
            EXPECT_EQ(plural_category(c.language, n), c.expected) << language_code(c.language) << " " << n;
}

TEST(PluralLookup, ChoosesTheFormAndFillsTheCount) {
    EXPECT_EQ(tr_plural(Language::English, ITEMS, 1), "1 item");
    EXPECT_EQ(tr_plural(Language::English, ITEMS, 0), "0 items");
    EXPECT_EQ(tr_plural(Language::English, ITEMS, 2), "2 items");
    // Compares the form without writing out the French text: 0 and 1 must share one form, so
    // swapping the leading digit makes them equal. This needs a translation that starts with the
    // count.
    EXPECT_EQ(tr_plural(Language::French, ITEMS, 0), tr_plural(Language::French, ITEMS, 1).replace(0, 1, "0"));
    // Likewise for Japanese, where 1 and 2 share the "other" form.
    EXPECT_EQ(tr_plural(Language::Japanese, ITEMS, 1), tr_plural(Language::Japanese, ITEMS, 2).replace(0, 1, "1"));

    EXPECT_EQ(tr_plural(Language::Russian, ITEMS, 21), "21 объект");
    EXPECT_EQ(tr_plural(Language::Russian, ITEMS, 3), "3 объекта");
    EXPECT_EQ(tr_plural(Language::Russian, ITEMS, 5), "5 объектов");
    // The largest 64-bit count must be printed unsigned; it ends in 15 and so takes the Many form.
    EXPECT_EQ(tr_plural(Language::Russian, ITEMS, 18446744073709551615u), "18446744073709551615 объектов");
    // A key missing from a catalogue falls back to the Russian forms.
    EXPECT_EQ(tr_plural(Language::English, "{n} кот|{n} кота|{n} котов", 2), "2 кота");
    // Fewer forms than the category needs: the last one.
    EXPECT_EQ(tr_plural(Language::Russian, "{n} кот|{n} кота", 7), "7 кота");
    // With a single form every category ends up at it, even One.
    EXPECT_EQ(tr_plural(Language::Russian, "{n} штук", 1), "1 штук");
    // Other placeholders are left for tr_args.
    EXPECT_EQ(tr_plural(Language::Russian, "{n} файл в {dir}|{n} файла в {dir}|{n} файлов в {dir}", 2),
              "2 файла в {dir}");
}

TEST(ParseCatalogue, PlainAndPluralEntries) {
    auto catalogue = parse_catalogue(
        "\"Пароль\" = \"Password\"\n"
        "\"{n} кот|{n} кота|{n} котов\" = { one = \"{n} cat\", other = \"{n} cats\" }\n"
        "\"{n} дом|{n} дома|{n} домов\" = { other = \"{n} houses\" }\n"
        "\"x|y|z\" = { one = 1, other = \"z\" }\n");
    ASSERT_TRUE(catalogue) << catalogue.error();
    EXPECT_EQ(std::get<std::string>(catalogue->at("Пароль")), "Password");
    const auto& cats = std::get<PluralText>(catalogue->at("{n} кот|{n} кота|{n} котов"));
    EXPECT_EQ(cats.other, "{n} cats");
    EXPECT_EQ(cats.one, "{n} cat");
    // A table without "one" is valid, as some languages have no singular.
    EXPECT_FALSE(std::get<PluralText>(catalogue->at("{n} дом|{n} дома|{n} домов")).one);
    // A "one" of another type is ignored, not an error.
    EXPECT_FALSE(std::get<PluralText>(catalogue->at("x|y|z")).one);
    EXPECT_TRUE(parse_catalogue("")->empty());
}

TEST(ParseCatalogue, FailuresNameTheKey) {
    EXPECT_EQ(parse_catalogue("\"a\" = \"A\"\n\"b\" = 5\n").error(), "«b»: ожидается строка или таблица");
    EXPECT_EQ(parse_catalogue("\"c\" = [\"x\"]\n").error(), "«c»: ожидается строка или таблица");
    // "one" cannot stand in for "other", the form that every plural entry must have.
    EXPECT_EQ(parse_catalogue("\"d\" = { one = \"x\" }\n").error(), "«d»: нет other");
    // An "other" of the wrong type is reported as if it were missing, whereas a wrong "one" is
    // merely dropped.
    EXPECT_EQ(parse_catalogue("\"e\" = { other = 3 }\n").error(), "«e»: нет other");
    auto syntax = parse_catalogue("\"a\" = \n");
    ASSERT_FALSE(syntax);
    // The wording of a syntax error is left open; it only has to say something.
    EXPECT_FALSE(syntax.error().empty());
}

TEST(LoadCatalogues, AFailedCatalogueCostsOnlyItsLanguageAndLogsOneError) {
    auto records = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    // Logger name, level and message, without the time, so that the line can be compared exactly.
    records->set_pattern("%n|%l|%v");
    auto logger = log::i18n();
    // The logger is shared, so the extra sink is there only while loading runs. It is removed
    // before the first ASSERT, which could otherwise leave the test early with the sink still
    // attached.
    logger->sinks().push_back(records);

    const std::array<Language, 3> languages{Language::English, Language::Russian, Language::German};
    // Slots come back in the order of `languages`: 0 is English, 1 Russian, 2 German.
    auto slots = load_catalogues(languages, [](Language language) -> std::string_view {
        // The first entry is valid and the second is not, which shows that good entries are
        // dropped along with the bad one.
        if (language == Language::German) return "\"Пароль\" = \"Passwort\"\n\"Порт\" = true\n";
        // Russian would get a valid text here too, so its empty slot below is not due to a lack of
        // input.
        return "\"Пароль\" = \"Password\"\n";
    });
    logger->sinks().pop_back();

    ASSERT_TRUE(slots[0]);
    EXPECT_EQ(std::get<std::string>(slots[0]->at("Пароль")), "Password");
    EXPECT_FALSE(slots[1]) << "Russian has no catalogue";
    EXPECT_FALSE(slots[2]) << "nothing of a failed catalogue remains";
    auto logged = records->last_formatted();
    // Exactly one record: leaving out Russian is not logged as a failure.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "skelvane::i18n|error|каталог перевода de: «Порт»: ожидается строка или таблица\n");
}

}  // namespace
}  // namespace skelvane::i18n
