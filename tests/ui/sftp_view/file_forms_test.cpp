// The files view's forms and properties dialog without a server: names and
// texts, the events that feed them, and the forms and dialog driven through
// headless frames (Enter, Escape, the backdrop, the permission boxes).
#include "ui/sftp_view/file_forms.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "fixtures/wait.hpp"
#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/props_dialog.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/sftp_view/permission_boxes.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;
namespace ev = session::events;

// Takes the name from what follows the last slash. For a path with no slash, rfind gives npos and
// adding 1 wraps to 0, so the whole path becomes the name. Left-out permissions stand for a
// listing that gave no mode.
sftp::FileEntry entry(std::string path, std::optional<std::uint32_t> permissions = std::nullopt, bool is_dir = false,
                      std::uint64_t size = 0) {
    sftp::FileEntry e;
    // The name is cut out first, since the next line moves the path away.
    e.name = path.substr(path.rfind('/') + 1);
    e.path = std::move(path);
    e.permissions = permissions;
    e.is_dir = is_dir;
    e.size = size;
    return e;
}

TEST(FileForms, NamesAndTexts) {
    const std::string invalid = tr("Недопустимое имя"), slash = tr("Имя не должно содержать «/»");
    struct Case {
        std::string name;
        std::optional<std::string> error;
    };
    // Only the exact names "." and ".." are refused among the dotted ones; "..." and ".hidden"
    // pass, and so does a leading dash. The NUL case is built with an explicit length of 3,
    // because a plain literal would end at the NUL and test just "a". It gets the same message as
    // a slash.
    for (const auto& c : std::vector<Case>{{"", invalid},
                                           {".", invalid},
                                           {"..", invalid},
                                           {"a/b", slash},
                                           {std::string("a\0b", 3), slash},
                                           {"...", std::nullopt},
                                           {".hidden", std::nullopt},
                                           {"-rf", std::nullopt}})
        EXPECT_EQ(check_name(c.name), c.error) << c.name;

    // The file type bits in 0100644 are dropped, which leaves 0644. In the next check the set-uid
    // bit shows only in the digits: the letters stay rwxr-xr-x, without an "s".
    EXPECT_EQ(mode_label(0100644), "0644  rw-r--r--");
    EXPECT_EQ(mode_label(04755), "4755  rwxr-xr-x");
    // A trailing slash is ignored when the name is taken, so "/a/b/" asks about "b". With several
    // paths the question gives their count instead of names.
    EXPECT_EQ(delete_question({"/a/b/"}), tr("«{name}» будет удалён без возможности восстановления.", {{"name", "b"}}));
    EXPECT_EQ(delete_question({"/a", "/b", "/c"}), tr("Будет удалено объектов: {n}. Это необратимо.", {{"n", "3"}}));

    // Each path keeps its own set-id and sticky bits; the form starts from
    // the mode it is given, 0644 without one.
    const auto form = chmod_form({entry("/x", 0104755), entry("/y", 02700), entry("/z")}, 0104755);
    // 0104755 loses its type bits 0100000 but keeps set-uid, giving 04755.
    EXPECT_EQ(form.mode, 04755u);
    // One element for each entry, in the entries' order: 04000 from 0104755, 02000 from 02700, and
    // 0 for the entry without a mode.
    EXPECT_EQ(form.special, (std::vector<std::uint32_t>{04000, 02000, 0}));
    EXPECT_EQ(chmod_form({entry("/z")}, std::nullopt).mode, 0644u);
}

TEST(PropsDialog, NumbersAndSizes) {
    const std::string nbsp = "\u00A0";
    // Digits are grouped in threes from the right, so 999 has no separator and 1000 is the first
    // number to get one.
    EXPECT_EQ(group_digits(999), "999");
    EXPECT_EQ(group_digits(1000), "1" + nbsp + "000");
    EXPECT_EQ(group_digits(1234567), "1" + nbsp + "234" + nbsp + "567");
    // Below 1024 the formatted size stands alone. From 1024 the grouped byte count follows in
    // brackets.
    EXPECT_EQ(size_with_bytes(1023), format::format_size(1023));
    EXPECT_EQ(size_with_bytes(1024), tr("{size} ({bytes} Б)", {{"size", format::format_size(1024)}, {"bytes", "1" + nbsp + "024"}}));
    files::PropsDetails report;
    // A missing count is a dash, which differs from a count of zero. Once the report is truncated,
    // a count is only a lower bound and is worded as "at least".
    EXPECT_EQ(count_text(report, std::nullopt), "—");
    EXPECT_EQ(count_text(report, 1500), "1" + nbsp + "500");
    report.truncated = true;
    EXPECT_EQ(count_text(report, 7), tr("не менее {n}", {{"n", "7"}}));
    // Id 0 is a real id (root), so it must not be shown as a missing one.
    EXPECT_EQ(id_text(std::nullopt), "?");
    EXPECT_EQ(id_text(0), "0");
}

// Holds the state the form tests share. A test puts a dialog into the view, runs frames, sends
// input, then checks the view and the gathered notices. The profile is declared before the view
// because members are built in that order and the view is constructed from it.
struct FormRig : ::testing::Test {
    config::HostProfile profile;
    FilesViewState view{profile};
    FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};
    testing::HeadlessUi ui;
    std::vector<session::Notice> notices;

    // The returned function looks at the view anew in each frame, so a test may replace or close a
    // dialog between frames and go on drawing. If both dialogs are set, the properties dialog is
    // the one drawn.
    std::function<void()> draw() {
        return [this] {
            std::optional<session::Notice> notice =
                view.props_dialog ? show_props_dialog(view, 7) : show_files_dialog(view, tasks, 7);
            // Frames without a notice add nothing, so the size of this list tells how many frames
            // reported something.
            if (notice) notices.push_back(*notice);
        };
    }
    // Two frames by default: ImGui measures a window's contents in one frame and uses the result
    // in the next, so positions are read after the second.
    void frames(int n = 2) { ui.frames(n, draw()); }
    // The text needs a frame of its own so the field holds it before Enter is pressed. The field
    // must already have the focus, so tests run frames() first.
    void type_and_enter(std::string_view text) {
        ui.text(text);
        frames(1);
        ui.press(SDL_SCANCODE_RETURN, draw());
        frames(1);
    }
    void click(std::string_view text) {
        const auto at = ui.find_exact(text);
        // A failed ASSERT returns only from this helper. The calling test carries on without the
        // click, so the checks after it will fail as well.
        ASSERT_TRUE(at) << text;
        ui.click(at->centre(), draw());
    }
    // As drawn: a no-break space reads as a blank.
    bool shows(std::string text) const {
        // The no-break space takes two bytes in UTF-8, hence the length 2. The plain space put in
        // its place cannot match again, so the loop ends.
        for (std::size_t at; (at = text.find("\u00A0")) != std::string::npos;) text.replace(at, 2, " ");
        return ui.find_exact(text).has_value();
    }
};

TEST_F(FormRig, ABadNameKeepsTheFormAndEscapeOrTheBackdropCloseIt) {
    view.dialog = files_dialog::NewFolder{};
    frames();
    EXPECT_TRUE(shows(tr("Новая папка")));
    // Blanks alone count as an invalid name, with the same message as an empty one.
    type_and_enter("   ");
    // This has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back(), (session::Notice{tr("Недопустимое имя"), true}));
    ASSERT_TRUE(view.dialog);
    frames();
    type_and_enter("a/b");
    EXPECT_EQ(notices.back(), (session::Notice{tr("Имя не должно содержать «/»"), true}));
    // The field takes the focus again, its text selected.
    EXPECT_EQ(std::get<files_dialog::NewFolder>(*view.dialog).name, "a/b");

    ui.press(SDL_SCANCODE_ESCAPE, draw());
    EXPECT_FALSE(view.dialog);

    view.dialog = files_dialog::NewFile{};
    frames();
    EXPECT_TRUE(shows(tr("Новый файл")));
    // The point is close to the window's corner, outside the form, so the click lands on the
    // backdrop.
    ui.click({5, 5}, draw());
    EXPECT_FALSE(view.dialog);

    // A good name closes the form (no client here: nothing is sent).
    view.dialog = files_dialog::Rename{"/srv/a.txt", "a.txt"};
    frames();
    type_and_enter("x");
    EXPECT_FALSE(view.dialog);
    // Still the two notices from the bad names: closing by Escape, by the backdrop or with a good
    // name adds none.
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(FormRig, DeleteNamesItsEntryAndClearsTheSelection) {
    // The selection holds the path without a slash and the dialog holds it with one, yet
    // confirming must still clear the selection.
    view.selection = {"/a/b"};
    view.dialog = files_dialog::Delete{{"/a/b/"}};
    frames();
    EXPECT_TRUE(shows(delete_question({"/a/b/"})));
    // Cancelling closes the form but leaves the selection, so the user can choose another action
    // for the same entries.
    click(tr("Отмена"));
    EXPECT_FALSE(view.dialog);
    EXPECT_EQ(view.selection.size(), 1u);

    view.dialog = files_dialog::Delete{{"/a/b/"}};
    frames();
    // Confirming clears the selection at once, without waiting for an answer; there is no client
    // here to give one.
    click(tr("Удалить"));
    EXPECT_FALSE(view.dialog);
    EXPECT_TRUE(view.selection.empty());
}

TEST_F(FormRig, PermissionBoxesChangeOnlyTheirBit) {
    struct Case {
        std::uint32_t from;
        int row, column;
        std::uint32_t to;
    };
    // The bit for a box is 0400 shifted right by row * 3 + column. Row 0, column 2 is 0100, so
    // 0644 becomes 0744. Row 1, column 1 is 020, so 04755 becomes 04775. Row 2, column 0 is 04,
    // already set, so the click clears it and gives 04751. The set-uid bit survives both edits.
    for (const auto& c : std::vector<Case>{{0644, 0, 2, 0744}, {04755, 1, 1, 04775}, {04755, 2, 0, 04751}}) {
        view.dialog = chmod_form({entry("/srv/f")}, c.from);
        frames();
        EXPECT_TRUE(shows(mode_label(c.from)));
        ui.click(testing::permission_box(ui, draw(), c.row, c.column), draw());
        // Guards the dereference below: a click that missed the form would hit the backdrop and
        // close it.
        ASSERT_TRUE(view.dialog);
        EXPECT_EQ(std::get<files_dialog::Chmod>(*view.dialog).mode, c.to) << c.from;
        // The click changes the mode after its label may have been drawn, so one more frame is run
        // before the new label is read.
        frames(1);
        EXPECT_TRUE(shows(mode_label(c.to)));
        ui.press(SDL_SCANCODE_ESCAPE, draw());
    }
    view.dialog = chmod_form({entry("/a"), entry("/b")}, 0600);
    frames();
    // With more than one path the form shows how many there are.
    EXPECT_TRUE(shows(tr("Объектов: {n}", {{"n", "2"}})));
}

TEST_F(FormRig, PermissionLabelsStandLevelWithTheirBoxes) {
    view.dialog = chmod_form({entry("/srv/f")}, 0);  // no marks: the boxes are plain fills
    frames();
    for (int row = 0; row < 3; ++row) {
        const ImVec2 box = testing::permission_box(ui, draw(), row, 0);
        const auto label = ui.find_exact(tr(row == 0 ? "Владелец" : row == 1 ? "Группа" : "Остальные"));
        ASSERT_TRUE(label) << row;
        // Compares the vertical middle of the filled box with that of its label and allows one
        // pixel for rounding.
        EXPECT_NEAR(ui.fill_extent(box).GetCenter().y, label->line_middle(), 1.0f) << row;
    }
}

// A probe answer for a regular file: the kind stays at its default, and times and owner names are
// left unset. The pointer is to a non-const object, so a test can change the kind before handing
// it over.
std::shared_ptr<files::PropsInfo> file_info(std::string path) {
    auto info = std::make_shared<files::PropsInfo>();
    info->path = std::move(path);
    info->size = 1024;
    info->permissions = 0100644;
    info->uid = 1000;
    info->gid = 50;
    return info;
}

TEST_F(FormRig, ProbeAnswersCountOnlyForTheOpenDialog) {
    session::SessionEvent late = ev::SftpProps{file_info("/a"), 3};
    EXPECT_FALSE(apply_sftp_event(view, late, tasks));  // no dialog: dropped

    open_properties(view, {entry("/srv/a")}, nullptr, tasks);
    // The id ties answers to this opening of the dialog. It equals the view's next_transfer_id
    // right after opening, so the next opening gets a different one.
    const std::uint64_t id = view.props_dialog->id;
    EXPECT_EQ(id, view.next_transfer_id);
    // An answer with the preceding id belongs to an earlier request and must leave the dialog's
    // info empty.
    late = ev::SftpProps{file_info("/a"), id - 1};
    apply_sftp_event(view, late, tasks);
    EXPECT_FALSE(view.props_dialog->info);
    // Kept in a variable because the same answer is sent again below, after the dialog has been
    // replaced.
    session::SessionEvent stat = ev::SftpProps{file_info("/srv/a"), id};
    apply_sftp_event(view, stat, tasks);
    auto details = std::make_shared<files::PropsDetails>();
    details->owner = std::pair{"alice", "staff"};
    // The file's attributes and the command's report arrive as separate events under one id, and
    // each fills its own field.
    session::SessionEvent report = ev::PropsDetails{details, id};
    apply_sftp_event(view, report, tasks);
    ASSERT_TRUE(view.props_dialog->info && view.props_dialog->report);

    frames();
    EXPECT_TRUE(shows(tr("Файл")));
    EXPECT_TRUE(shows(format::format_permissions(0100644) + " (0644)"));
    EXPECT_TRUE(shows(size_with_bytes(1024)));
    // SFTP gives no names: the command's owner stands in.
    EXPECT_TRUE(shows("alice : staff  (uid 1000, gid 50)"));
    EXPECT_TRUE(shows("—"));  // no times
    click("📋");
    EXPECT_EQ(notices.back(), (session::Notice{tr("Путь скопирован"), false}));
    std::string copied;
    // Reading the clipboard needs a current ImGui context, so it is done inside a frame.
    ui.frame([&] { copied = ImGui::GetClipboardText(); });
    EXPECT_EQ(copied, "/srv/a");

    // Opening again replaces the dialog; the earlier probe's answers are late.
    open_properties(view, {entry("/srv/b")}, nullptr, tasks);
    apply_sftp_event(view, stat, tasks);
    EXPECT_FALSE(view.props_dialog->info);

    // A move of something else leaves it; a move of the folder above closes it.
    session::SessionEvent moved = ev::MovedOrCopied{"/t", {{"/srv/bb", "/t/bb"}}, {}};
    apply_sftp_event(view, moved, tasks);
    EXPECT_TRUE(view.props_dialog);
    moved = ev::MovedOrCopied{"/t", {{"/srv", "/t/srv"}}, {}};
    apply_sftp_event(view, moved, tasks);
    EXPECT_FALSE(view.props_dialog);
}

TEST_F(FormRig, PropsOfFoldersLinksAndSeveralEntries) {
    auto folder = file_info("/srv/d");
    folder->kind = files::PropsDir{};
    auto counted = std::make_shared<files::PropsDetails>();
    // Makes the size approximate and cuts the count short, so both wordings appear in a single
    // size line.
    counted->size = 12288;
    counted->size_kind = files::SizeKind::Approx;
    counted->truncated = true;
    counted->files = 3;
    counted->dirs = 0;
    PropsState state;
    state.entries = {entry("/srv/d", std::nullopt, true)};
    state.info = folder;
    view.props_dialog = std::move(state);
    frames();
    // The attributes are in but the report is not, so the size row says that counting is still
    // going on.
    EXPECT_TRUE(shows(tr("подсчёт…")));
    view.props_dialog->report = counted;
    frames(1);
    EXPECT_TRUE(shows(tr("около {size}", {{"size", format::format_size(12288)}}) +
                      tr(" · не досчитано: каталог слишком большой")));
    // Zero folders is also worded "at least 0": after a truncated walk even a zero is only a lower
    // bound.
    EXPECT_TRUE(shows(tr("файлов: {files}, папок: {dirs}",
                         {{"files", tr("не менее {n}", {{"n", "3"}})}, {"dirs", tr("не менее {n}", {{"n", "0"}})}})));
    // A failed report costs only the rows that need a command on the server. The numeric ids come
    // from the probe's info and stay visible, without names.
    view.props_dialog->report = std::unexpected(std::string("нет подключения"));
    frames(1);
    EXPECT_TRUE(shows(tr("— (команды на сервере недоступны)")));
    EXPECT_TRUE(shows("uid 1000, gid 50"));

    auto link = file_info("/srv/l");
    link->kind = files::PropsLink{"", files::LinkTarget::Broken};
    view.props_dialog->info = link;
    frames(1);
    EXPECT_TRUE(shows(tr("Битая ссылка")));
    EXPECT_TRUE(shows(tr("Указывает на")));

    // A failed probe leaves nothing to describe, so its message replaces the rows and even the
    // type row is gone.
    view.props_dialog->info = std::unexpected(std::string("/srv/l: No such file"));
    frames(1);
    EXPECT_TRUE(shows("/srv/l: No such file"));
    EXPECT_FALSE(shows(tr("Тип")));

    PropsState several;
    // Several entries are summed up from the listing alone, with no probe answer: 5 bytes in
    // total, 2 folders and 1 file.
    several.entries = {entry("/a", std::nullopt, true), entry("/b", std::nullopt, true),
                       entry("/c", std::nullopt, false, 5)};
    view.props_dialog = std::move(several);
    frames();
    EXPECT_TRUE(shows(tr("Выбрано: {n}", {{"n", "3"}})));
    EXPECT_TRUE(shows(format::format_size(5)));
    EXPECT_TRUE(shows("2"));
    EXPECT_TRUE(shows("1"));
}

TEST_F(FormRig, ClosingCancelsTheProbeAndPermissionsHandOver) {
    // The sending half goes into the dialog and the test keeps the receiving half, so it can see
    // that closing the dialog resolves the probe's cancellation.
    auto [cancel, cancelled] = runtime::make_oneshot<bool>();
    PropsState state;
    state.entries = {entry("/srv/a")};
    state.cancel = std::move(cancel);
    view.props_dialog = std::move(state);
    frames();
    ui.press(SDL_SCANCODE_ESCAPE, draw());
    EXPECT_FALSE(view.props_dialog);
    // Atomic because the callback may run on another thread; for the same reason the test waits
    // for the flag rather than reading it once.
    std::atomic<bool> resolved = false;
    // The callback ignores its argument, so it does not matter whether a value or an empty
    // optional arrives.
    cancelled.receive([&](std::optional<bool>) { resolved = true; });
    EXPECT_TRUE(skelvane::testing::wait_until([&] { return resolved.load(); }));

    // No mode anywhere: the form starts from 0644.
    view.props_dialog.emplace().entries = {entry("/srv/a"), entry("/srv/b", 0104711)};
    frames();
    click(tr("🔒 Права доступа…"));
    EXPECT_FALSE(view.props_dialog);
    ASSERT_TRUE(view.dialog);
    // This refers into view.dialog and must not be used after the reset below.
    const auto& form = std::get<files_dialog::Chmod>(*view.dialog);
    EXPECT_EQ(form.mode, 0644u);
    EXPECT_EQ(form.paths, (std::vector<std::string>{"/srv/a", "/srv/b"}));
    // The second entry's 0711 does not become the starting mode. Only its set-uid bit 04000 is
    // carried over, at the same index as its path.
    EXPECT_EQ(form.special, (std::vector<std::uint32_t>{0, 04000}));

    // The probe's mode wins over the listing's.
    view.dialog.reset();
    view.props_dialog.emplace().entries = {entry("/srv/a", 0100600)};
    view.props_dialog->info = file_info("/srv/a");
    frames();
    click(tr("🔒 Права доступа…"));
    EXPECT_EQ(std::get<files_dialog::Chmod>(*view.dialog).mode, 0644u);
}

}  // namespace
}  // namespace skelvane::ui
