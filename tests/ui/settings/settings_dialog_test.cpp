/*
 * Drives the settings dialog through headless frames, finding its labels in the drawn text and
 * clicking where they stand. The rig owns the working copy that the dialog edits in place, and
 * records each decision; after one it stops drawing the dialog until open is set again. Frames
 * have to be drawn before a click, because positions come from what was last drawn. An
 * EditorFolder made before the first frame points the editor search at a temporary folder, so the
 * list does not depend on the machine. The matching of a command to an editor is also tested
 * directly, without a window.
 */
#include "ui/settings/settings_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/scoped_env.hpp"
#include "fixtures/temp_dir.hpp"
#include "ui/settings/editor_choice.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::settings {
namespace {

// The dialog over a working copy, as the owner window shows it.
struct SettingsRig {
    explicit SettingsRig(config::Settings start, std::string locale = "de_DE")
        : edit(std::move(start)), locale(std::move(locale)) {}

    std::function<void()> drawer() {
        return [this] {
            testing::in_window([] { ImGui::TextUnformatted("home"); }, DISPLAY);
            if (!open) return;
            // The dialog returns nothing while it is being used and a decision once it is to
            // close. Its changes are already in edit by then, even on Cancel, so dropping them is
            // up to the owner.
            if (auto d = show_settings_dialog(*ImGui::GetCurrentContext(), edit, locale, "/cfg/Skelvane")) {
                decisions.push_back(*d);
                open = false;
            }
        };
    }
    void frames(int n = 3) { ui.frames(n, drawer()); }
    // A label and the field after it on one line are one run: a text that
    // ends a longer run is clicked near its end.
    ImVec2 centre_of(std::string_view text) {
        if (auto found = ui.find_exact(text)) return found->centre();
        auto found = ui.find_text(text);
        // A missing text is recorded as a failure and the test goes on, so the return below needs
        // a fallback point instead of reading an empty result.
        EXPECT_TRUE(found) << text;
        return found ? ImVec2(found->max.x - 10.0f, (found->min.y + found->max.y) / 2) : ImVec2();
    }
    void click(std::string_view text) { ui.click(centre_of(text), drawer()); }
    void choose(std::string_view combo_text, std::string_view entry) {
        // The dialog fits its contents a frame late and stays centred.
        click(combo_text);
        frames(3);
        click(entry);
        frames(3);
    }

    // Tall enough to show every section without scrolling.
    static inline const ImVec2 DISPLAY{1200, 1500};
    testing::HeadlessUi ui{testing::HeadlessOptions{.display_size = DISPLAY}};
    config::Settings edit;
    std::string locale;
    bool open = true;
    std::vector<SettingsDecision> decisions;
};

// Editors are looked for in a folder of our own.
struct EditorFolder {
    explicit EditorFolder(std::initializer_list<const char*> programs) {
        for (const char* name : programs) {
            std::ofstream(dir / name) << "#!/bin/sh\n";
            // The stub gets execute permission, as an installed program would have.
            std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
        }
    }
    // The path is quoted so that a space in it would not split the command.
    std::string command(const char* name) const { return "\"" + (dir / name).string() + "\" {file}"; }

    // dir has to stand before env, which reads its path while being built, and so it also outlives
    // env.
    skelvane::testing::TempDir dir;
    skelvane::testing::ScopedEnv env{"SKELVANE_EDITOR_SEARCH_DIRS", dir.path().string()};
};

TEST(SettingsDialog, OutOfRangeValuesShowAtTheEndsAndOnlyMovedSlidersWrite) {
    EditorFolder none({});
    config::Settings start;
    // 36 lies above the slider's end of 32, and 3600 above the drag field's end of 600.
    start.terminal_font_size = 36.0f;
    start.keepalive_secs = 3600;
    SettingsRig rig(start);
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Настройки"));
    EXPECT_TRUE(rig.ui.find_text("36 pt"));
    EXPECT_EQ(rig.edit.keepalive_secs, 600u);  // the drag field holds it in range at once
    EXPECT_TRUE(rig.ui.find_text("Файлы настроек: /cfg/Skelvane"));
    rig.click("Сохранить");
    EXPECT_EQ(rig.decisions, std::vector<SettingsDecision>{SettingsDecision::Save});
    // The slider shows a value beyond its end but writes nothing until it is moved, so saving
    // keeps 36.
    EXPECT_EQ(rig.edit.terminal_font_size, 36.0f);

    SettingsRig moved(start);
    moved.frames();
    const auto shown = moved.ui.find_exact("36 pt");
    ASSERT_TRUE(shown);
    // The rail lies to the left of the value, so a click 120 points before the text lands on it
    // and moves the slider.
    moved.ui.click({shown->min.x - 120.0f, (shown->min.y + shown->max.y) / 2}, moved.drawer());
    EXPECT_GE(moved.edit.terminal_font_size, 8.0f);
    EXPECT_LE(moved.edit.terminal_font_size, 32.0f);
    // The slider moves in whole points, and a moved value falls between its ends.
    EXPECT_EQ(moved.edit.terminal_font_size, std::round(moved.edit.terminal_font_size));
}

// Each slider's rail and value stand on the middle line of its row's label.
TEST(SettingsDialog, SlidersAndTheirValuesStandLevelWithTheirLabels) {
    EditorFolder none({});
    SettingsRig rig(config::Settings{});
    rig.frames();
    const ImU32 accent = straight_color(palette_from_theme(style::theme_or_default(rig.edit.theme)).accent);
    for (const auto& [row, value] : {std::pair{"Шрифт терминала", "14 pt"}, std::pair{"Масштаб интерфейса", "100%"}}) {
        SCOPED_TRACE(row);
        const auto label = rig.ui.find_exact(row);
        const auto shown = rig.ui.find_exact(value);
        ASSERT_TRUE(label && shown);
        const float middle = (label->min.y + label->max.y) / 2;
        EXPECT_NEAR((shown->min.y + shown->max.y) / 2, middle, 1.0f);
        // The rail is 4 points thick; glyph boxes put the label's middle within 2.
        bool rail = false;
        // The search goes from the label's end to the value's start in steps of 2 points, tries
        // three heights at each, and stops once the accent colour is found.
        for (float x = label->max.x; x < shown->min.x && !rail; x += 2.0f)
            for (const float dy : {-2.0f, 0.0f, 2.0f}) rail = rail || rig.ui.fill_colour_at({x, middle + dy}) == accent;
        EXPECT_TRUE(rail);
    }
}

TEST(SettingsDialog, LanguageListStartsWithTheSystemsLanguage) {
    EditorFolder none({});
    SettingsRig rig({}, "de_DE.UTF-8");
    rig.frames();
    // The territory and encoding in the locale don't matter to the name: de_DE.UTF-8 gives
    // Deutsch.
    EXPECT_TRUE(rig.ui.find_text("Как в системе (Deutsch)"));
    rig.choose("Как в системе (Deutsch)", "Русский");
    EXPECT_EQ(rig.edit.language, "ru");
    // The label and the combo's text are drawn as one run, so the choice is looked for at its end.
    EXPECT_TRUE(rig.ui.find_text("Язык").value().text.ends_with("Русский"));
    rig.choose("Русский", "Как в системе (Deutsch)");
    EXPECT_EQ(rig.edit.language, "auto");

    SettingsRig unknown({}, "xx");
    unknown.edit.language = "EN";  // no code of that exact spelling
    unknown.frames();
    // Two fallbacks meet here: a language setting that matches no code shows as the system's, and
    // a locale that is not known counts as English.
    EXPECT_TRUE(unknown.ui.find_text("Как в системе (English)"));
}

TEST(SettingsDialog, ThemesAreMarkedByExactNameAndChosenByAClick) {
    EditorFolder none({});
    SettingsRig rig({});
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("✔"));
    const auto first = rig.ui.find_exact("Velmor Dark");
    ASSERT_TRUE(first);
    EXPECT_TRUE(rig.ui.find_text("Тёмные"));
    EXPECT_TRUE(rig.ui.find_text("Светлые"));

    // The second dark swatch, to the right of the first.
    std::optional<testing::DrawnText> next;
    for (const auto& text : rig.ui.texts())
        if (std::abs(text.min.y - first->min.y) < 1.0f && text.min.x > first->max.x && !next) next = text;
    ASSERT_TRUE(next);
    // The name stands below its swatch, so the click goes 40 points above the text and 20 to the
    // right of its start.
    rig.ui.click({next->min.x + 20, next->min.y - 40}, rig.drawer());
    EXPECT_NE(rig.edit.theme, "Velmor Dark");
    // Comparing three characters is enough to tell the theme and would still hold for a caption
    // that is cut short.
    EXPECT_EQ(rig.edit.theme.substr(0, 3), next->text.substr(0, 3));

    rig.edit.theme = "velmor dark";
    rig.frames();
    // The name differs in case alone, and no theme is marked, not even a default one.
    EXPECT_FALSE(rig.ui.find_text("✔"));
}

TEST(SettingsDialog, DefaultsResetEverythingAndCancelOrEscapeCloseWithoutSave) {
    EditorFolder none({});
    config::Settings start;
    start.theme = "x";
    start.language = "de";
    start.scrollback_lines = 5;
    start.copy_on_select = true;
    start.sftp_tile_scale = 2.0f;
    start.external_editor = "vim {file}";
    SettingsRig rig(start);
    rig.frames();
    rig.click("По умолчанию");
    // The whole structure is compared, so a field that the reset missed would show up here.
    EXPECT_EQ(rig.edit, config::Settings{});
    rig.frames();
    // The reset changes the working copy and leaves the dialog open; saving is a separate step.
    EXPECT_TRUE(rig.decisions.empty());
    rig.click("Отмена");
    EXPECT_EQ(rig.decisions, std::vector<SettingsDecision>{SettingsDecision::Cancel});

    SettingsRig escaped(start);
    escaped.frames();
    escaped.ui.press(SDL_SCANCODE_ESCAPE, escaped.drawer());
    EXPECT_EQ(escaped.decisions, std::vector<SettingsDecision>{SettingsDecision::Cancel});
    escaped.open = true;
    escaped.frames();
    // The corner lies outside the centred dialog, and a click there closes it too, which makes the
    // second decision.
    escaped.ui.click({5, 5}, escaped.drawer());
    EXPECT_EQ(escaped.decisions.size(), 2u);
}

TEST(EditorChoice, EntriesFollowTheConfiguredCommand) {
    // Both entries have the same command, so the lookup below also shows that the first match
    // wins, with index 0.
    const std::vector<platform::InstalledEditor> editors{{"Kate", "\"/usr/bin/kate\" {file}"},
                                                         {"Kate too", "\"/usr/bin/kate\" {file}"}};
    EXPECT_EQ(find_editor_entry("  ", editors), EditorChoice{});
    // Spaces and tabs around the command are ignored.
    EXPECT_EQ(find_editor_entry(" \"/usr/bin/kate\" {file}\t", editors),
              (EditorChoice{EditorChoice::Kind::Installed, 0}));
    // The command is compared as text: kate without its path would start the same program,
    // perhaps, but counts as the user's own.
    EXPECT_EQ(find_editor_entry("kate {file}", editors), (EditorChoice{EditorChoice::Kind::Other, 0}));
}

TEST(EditorChoice, ChoosingFillsOrEmptiesTheSettingAndOtherKeepsIt) {
    EditorFolder folder({"kate", "gedit"});
    SettingsRig rig({});
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Файл откроется в программе, назначенной в системе."));
    rig.choose("Приложение по умолчанию", "Kate");
    EXPECT_EQ(rig.edit.external_editor, folder.command("kate"));
    EXPECT_TRUE(rig.ui.find_text(folder.command("kate")));
    rig.choose("Kate", "Другой…");
    // The setting still holds Kate's command, from which the lookup would derive Kate again. The
    // choice of the last entry therefore has to be remembered apart from the setting.
    EXPECT_EQ(rig.edit.external_editor, folder.command("kate"));
    EXPECT_TRUE(rig.ui.find_text("Команда запуска;"));
    rig.choose("Другой…", "Приложение по умолчанию");
    EXPECT_EQ(rig.edit.external_editor, "");

    // Cancel forgets the kept choice: the next opening derives it anew.
    rig.choose("Приложение по умолчанию", "Kate");
    rig.click("Отмена");
    rig.edit.external_editor = "  " + folder.command("gedit") + " ";
    rig.open = true;
    rig.frames();
    // Had the choice made before Cancel been kept, Kate would show here although the setting now
    // names gedit.
    EXPECT_TRUE(rig.ui.find_exact("gedit"));

    config::Settings custom;
    custom.external_editor = "my-editor --wait {file}";
    SettingsRig other(custom);
    other.frames();
    // A command that belongs to no editor found selects the last entry, and the command itself is
    // shown for editing.
    EXPECT_TRUE(other.ui.find_exact("Другой…"));
    EXPECT_TRUE(other.ui.find_text("my-editor --wait {file}"));
}

TEST(EditorChoice, WithNoEditorFoundTheHintShowsExceptUnderOther) {
    EditorFolder none({});
    SettingsRig rig({});
    rig.frames();
    EXPECT_TRUE(rig.ui.find_text("Установленные редакторы не найдены"));
    rig.choose("Приложение по умолчанию", "Другой…");
    // With the last entry chosen the user types a command, so the list of found editors no longer
    // matters and the hint goes.
    EXPECT_FALSE(rig.ui.find_text("Установленные редакторы не найдены"));
}

}  // namespace
}  // namespace skelvane::ui::settings
