// The file view's record: what it keeps across listings and reconnects,
// which entries show, the breadcrumb, the selection rules and the status
// text. No server: events are built as the tasks would send them.
#include "ui/sftp_view/files_view_state.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "i18n/i18n.hpp"
#include "ui/sftp_view/actions_bar.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"
#include "ui/sftp_view/files_view.hpp"
#include "ui/sftp_view/main_view.hpp"
#include "ui/sftp_view/path_bar.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

using i18n::tr;
namespace ev = session::events;

// Joins folder and name. The root is treated apart, since joining it in the usual way would give
// "//name".
sftp::FileEntry entry(std::string dir, std::string name, bool is_dir = false) {
    sftp::FileEntry e;
    // The path is built before the name is moved away on the next line.
    e.path = dir == "/" ? "/" + name : dir + "/" + name;
    e.name = std::move(name);
    e.is_dir = is_dir;
    return e;
}

// Packs a successful listing into the event that a finished task would send.
session::SessionEvent listed(std::string path, std::vector<sftp::FileEntry> entries) {
    return ev::DirListed{std::move(path), std::make_shared<std::vector<sftp::FileEntry>>(std::move(entries))};
}
// A failure travels in the same event type as a listing, with the message in place of the entries,
// so one handler has to deal with both.
session::SessionEvent list_failed(std::string path, std::string message) {
    return ev::DirListed{std::move(path), std::unexpected(std::move(message))};
}

// Keeps one view for the whole test, so events applied in turn show what is carried over from one
// to the next. The view is built from the profile, which must therefore be complete, and declared,
// before it.
struct ViewRig : ::testing::Test {
    config::HostProfile profile = [] {
        config::HostProfile p;
        // The blanks around the folder include a tab and U+3000, the ideographic space, so
        // trimming only ASCII blanks would not be enough.
        p.remote_dir = " \t/srv/www \u3000";
        return p;
    }();
    FilesViewState view{profile};
    FilesTasks tasks{session::EventSink({}, nullptr, nullptr, 1, 1), {}};

    // Takes the event by value so tests can pass a temporary, while apply_sftp_event is given a
    // named object.
    std::optional<session::Notice> apply(session::SessionEvent event) { return apply_sftp_event(view, event, tasks); }
};

TEST_F(ViewRig, TheStartFolderIsTrimmedAndUsedOnce) {
    EXPECT_EQ(view.start_dir, "/srv/www");
    // No connection handle: nothing starts and the folder is kept.
    start_sftp(view, nullptr, tasks);
    EXPECT_FALSE(view.sftp_opening);
    EXPECT_EQ(view.start_dir, "/srv/www");
}

TEST_F(ViewRig, ListingsApplyInArrivalOrder) {
    apply(listed("/a", {entry("/a", "x"), entry("/a", "y"), entry("/a", "z")}));
    view.selection = {"/a/x", "/a/y"};
    view.selection_anchor = 1;
    view.filter = "x";

    // The same folder again: surviving paths stay, so do anchor and filter.
    apply(listed("/a", {entry("/a", "x"), entry("/a", "z")}));
    // "/a/y" is no longer listed, so it leaves the selection; otherwise a later action would work
    // on a path that is not shown.
    EXPECT_EQ(view.selection, (std::set<std::string>{"/a/x"}));
    // The anchor is an index, not a path, and is not adjusted when an entry disappears from the
    // same folder.
    EXPECT_EQ(view.selection_anchor, 1u);
    EXPECT_EQ(view.filter, "x");

    // A failure keeps the listing and puts the shown folder back in the editor.
    view.path_input = "/nowhere";
    // Set by hand, as a request under way would leave it, to see that a failed answer clears it
    // too.
    view.loading = true;
    const auto notice = apply(list_failed("/nowhere", "чтение /nowhere: нет такого файла"));
    // The message reaches the user unchanged, marked as an error.
    EXPECT_EQ(notice, (session::Notice{"чтение /nowhere: нет такого файла", true}));
    EXPECT_EQ(view.path_input, "/a");
    EXPECT_EQ(view.current_dir, "/a");
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_FALSE(view.loading);

    // B asked for after A, A's answer last: A is shown, selection and filter gone.
    apply(listed("/b", {entry("/b", "q")}));
    view.selection = {"/b/q"};
    // An empty listing is a valid answer. The view takes whichever folder arrives and does not
    // compare it with the one asked for.
    apply(listed("/a2", {}));
    EXPECT_EQ(view.current_dir, "/a2");
    EXPECT_EQ(view.path_input, "/a2");
    EXPECT_TRUE(view.selection.empty());
    // An index into the old folder's entries would point at something unrelated in the new one, so
    // the anchor goes together with the selection.
    EXPECT_FALSE(view.selection_anchor);
    EXPECT_TRUE(view.filter.empty());
    EXPECT_TRUE(view.listed_once);
}

TEST_F(ViewRig, SftpFailureIsShownAndReported) {
    view.sftp_opening = true;
    // Only the notice gets the "SFTP: " prefix; the view stores the bare message.
    EXPECT_EQ(apply(ev::SftpFailed{"сервер отказал"}), (session::Notice{"SFTP: сервер отказал", true}));
    EXPECT_FALSE(view.sftp_opening);
    EXPECT_EQ(view.sftp_error, "сервер отказал");
}

TEST_F(ViewRig, ResetEndsRunningTransfersAndKeepsTheListing) {
    apply(listed("/a", {entry("/a", "x")}));
    // The test keeps its own pointers to the progress records, so after the reset it can see which
    // of them were told to cancel.
    auto running = std::make_shared<sftp::TransferProgress>();
    auto finished = std::make_shared<sftp::TransferProgress>();
    // The state stays at its default, which counts as running. The second transfer is given a
    // finished state.
    sftp::Transfer up;
    up.progress = running;
    sftp::Transfer down;
    down.state = sftp::TransferDoneState{"готово"};
    down.progress = finished;
    view.transfers = {up, down};
    EXPECT_TRUE(has_running_transfers(view));
    view.sftp_error = "old";
    // A cached entry and a load in flight are set up together, because the reset treats them
    // differently: the cache is emptied and the counter is kept.
    view.thumbnails.entries["/a/x.png"] = {};
    view.thumbnails.in_flight = 1;
    view.reset();
    EXPECT_TRUE(view.thumbnails.entries.empty());
    EXPECT_EQ(view.thumbnails.in_flight, 1u);  // its load still answers
    EXPECT_TRUE(running->cancelled);
    // Only unfinished transfers are cancelled. A finished one keeps its flag, its state and its
    // text.
    EXPECT_FALSE(finished->cancelled);
    EXPECT_EQ(std::get<sftp::TransferFailedState>(view.transfers[0].state).message, tr("Отменено"));
    EXPECT_EQ(std::get<sftp::TransferDoneState>(view.transfers[1].state).message, "готово");
    EXPECT_FALSE(has_running_transfers(view));
    EXPECT_FALSE(view.sftp_error);
    // The folder counts as not yet listed, although its name and entries stay on display.
    EXPECT_FALSE(view.listed_once);
    EXPECT_EQ(view.current_dir, "/a");
    EXPECT_EQ(view.entries.size(), 1u);
}

TEST_F(ViewRig, NothingIsListedWithoutAClient) {
    view.path_input = "/kept";
    // Without a client both calls must return before they touch the view. If loading were set
    // here, no answer would ever come to clear it.
    refresh_listing(view, "/elsewhere", tasks);
    go_home(view, tasks);
    EXPECT_EQ(view.path_input, "/kept");
    EXPECT_FALSE(view.loading);
}

TEST_F(ViewRig, TheFilterAndTheHiddenRule) {
    // The entry with the empty name checks that the test for a leading dot copes with a name that
    // has no first character; it counts as not hidden.
    view.entries = {entry("/d", "Notes.txt"), entry("/d", ".bashrc"), entry("/d", ""), entry("/d", "ФАЙЛ.md"),
                    entry("/d", "plain")};
    struct Case {
        std::string filter;
        bool hidden;
        std::vector<std::string> kept;
    };
    // The filter looks for its text anywhere in the name and ignores case, beyond ASCII as well.
    // The hidden rule applies besides it. Matches keep the order of the listing.
    for (const auto& c : std::vector<Case>{
             {"", false, {"Notes.txt", "", "ФАЙЛ.md", "plain"}},
             {"", true, {"Notes.txt", ".bashrc", "", "ФАЙЛ.md", "plain"}},
             {"TXT", false, {"Notes.txt"}},
             {"файл", false, {"ФАЙЛ.md"}},  // full lower case, not only ASCII
             {"ash", true, {".bashrc"}},
             {" plain", false, {}},  // never trimmed
         }) {
        view.filter = c.filter;
        std::vector<std::string> names;
        // The result holds pointers to entries, not copies, so the names are copied out for the
        // comparison.
        for (const auto* e : filter_entries(view, c.hidden)) names.push_back(e->name);
        EXPECT_EQ(names, c.kept) << c.filter;
    }
}

TEST_F(ViewRig, StatusTexts) {
    // Eight plain names and two dotted ones: ten entries, of which eight show while hidden files
    // are off.
    for (int i = 0; i < 8; ++i) view.entries.push_back(entry("/d", "f" + std::to_string(i)));
    view.entries.push_back(entry("/d", ".a"));
    view.entries.push_back(entry("/d", ".b"));
    config::Settings settings;
    // Passes the number of entries shown. The hidden count must then come from the view's total:
    // 10 - 8 = 2.
    const auto status = [&](bool hidden) {
        settings.show_hidden_files = hidden;
        return files_status_text(view, visible_entries(view, settings).size());
    };
    EXPECT_EQ(status(false), tr("Показано: {shown}, скрыто: {hidden}", {{"shown", "8"}, {"hidden", "2"}}));
    EXPECT_EQ(status(true), tr("Объектов: {shown}", {{"shown", "10"}}));
    // Every selected path counts, the hidden-type ".a" included, and the count is added after the
    // usual text.
    view.selection = {"/d/f0", "/d/f1", "/d/.a"};
    EXPECT_EQ(status(true), tr("Объектов: {shown}", {{"shown", "10"}}) + tr(" · выбрано: {selected}", {{"selected", "3"}}));
}

TEST(Breadcrumbs, SegmentsOfAPath) {
    using B = std::vector<Breadcrumb>;
    // Each segment carries the full path up to itself, so a click needs no further joining. The
    // root is a segment of its own.
    EXPECT_EQ(breadcrumbs("/home/user/docs"),
              (B{{"/", "/"}, {"home", "/home"}, {"user", "/home/user"}, {"docs", "/home/user/docs"}}));
    EXPECT_EQ(breadcrumbs("/"), (B{{"/", "/"}}));
    EXPECT_EQ(breadcrumbs(""), (B{{"/", "/"}}));
    // Empty parts between repeated or trailing slashes are skipped. A relative path, as in the
    // next case, is placed under the root.
    EXPECT_EQ(breadcrumbs("//a//b/"), (B{{"/", "/"}, {"a", "/a"}, {"b", "/a/b"}}));
    EXPECT_EQ(breadcrumbs("rel/x"), (B{{"/", "/"}, {"rel", "/rel"}, {"x", "/rel/x"}}));
}

TEST_F(ViewRig, TheBreadcrumbsSeparatorsStandOnTheSegmentsBaseline) {
    view.current_dir = "/home/user";
    testing::HeadlessUi ui;
    ui.frames(2, [&] { testing::in_window([&] { files_toolbar(view, tasks); }, {900, 200}); });
    // The current folder's text gives the baseline that the other parts are measured against.
    const auto current = ui.find_exact("user");
    ASSERT_TRUE(current);
    int separators = 0;
    for (const auto& run : ui.texts()) {
        // Leaves out the toolbar's other texts and keeps those that contain a slash or "home".
        if (run.text.find('/') == std::string::npos && run.text.find("home") == std::string::npos) continue;
        separators += run.text == "/";
        EXPECT_NEAR(run.baseline, current->baseline, 0.5f) << run.text;
    }
    // Without this the test would also pass if no lone slash were drawn, since the loop would have
    // none to compare.
    EXPECT_GE(separators, 1);
}

TEST_F(ViewRig, TheToolbarMenusDropDownUnderTheirButtons) {
    config::Settings settings;
    testing::HeadlessUi ui;
    auto draw = [&] { testing::in_window([&] { files_actions_bar(view, settings, false); }, {1200, 760}); };
    ui.frames(2, draw);
    // The sort button's text depends on the settings, so it is built from the current key, with
    // the arrow expected for the default direction.
    for (const std::string& label : {tr("Сортировка: {key} {arrow}", {{"key", sort_key_label(settings.sftp_sort)},
                                                                       {"arrow", "⬆"}}),
                                     tr("+ Создать"), tr("⬆ Загрузить")}) {
        SCOPED_TRACE(label);
        const auto text = ui.find_exact(label);
        ASSERT_TRUE(text);
        // Taken before the click, while no popup can cover the button.
        const ImRect button = ui.fill_extent(text->centre());
        ui.click(text->centre(), draw);
        ui.frames(2, draw);
        const auto popup = ui.popup_rect();
        ASSERT_TRUE(popup);
        EXPECT_NEAR(popup->Min.y, button.Max.y, 1.0f);
        // A menu may line up with either side of its button, so only the nearer of the two edges
        // has to match.
        EXPECT_LE(std::min(std::fabs(popup->Min.x - button.Min.x), std::fabs(popup->Max.x - button.Max.x)), 1.0f)
            << "aligned with an edge of the button";
        // Closes this menu, so that popup_rect finds the next one in the following round.
        ui.press(SDL_SCANCODE_ESCAPE, draw);
    }
}

TEST(EntrySelection, ClicksAndModifiers) {
    const config::HostProfile profile;
    // The positions in this list are what index and anchor refer to. "b" is a folder, so the
    // double click on it has something to open.
    const std::vector<sftp::FileEntry> visible{entry("/d", "a"), entry("/d", "b", true), entry("/d", "c"),
                                               entry("/d", "e")};
    struct Case {
        const char* what;
        std::set<std::string> before;
        std::optional<std::size_t> anchor;
        EntryInput input;
        Modifiers modifiers;
        std::size_t index;
        std::set<std::string> after;
        std::optional<std::size_t> anchor_after;
    };
    const EntryInput click{.clicked = true};
    const EntryInput right{.secondary = true};
    // Shift takes the span between anchor and click in either direction: anchor 3 and index 1
    // select entries 1 to 3. It replaces the old selection and leaves the anchor in place, so a
    // later Shift click spans from the same entry. Plain and Ctrl clicks move the anchor to the
    // clicked entry, even when Ctrl removes it. A right click changes something only on an entry
    // that was not selected.
    for (const auto& c : std::vector<Case>{
             {"click selects one", {"/d/a", "/d/c"}, 0, click, {}, 2, {"/d/c"}, 2},
             {"ctrl adds", {"/d/a"}, 0, click, {.command = true}, 2, {"/d/a", "/d/c"}, 2},
             {"ctrl removes", {"/d/a", "/d/c"}, 0, click, {.command = true}, 2, {"/d/a"}, 2},
             {"shift spans from the anchor", {"/d/a"}, 3, click, {.shift = true}, 1, {"/d/b", "/d/c", "/d/e"}, 3},
             {"shift wins over ctrl", {"/d/e"}, 0, click, {.shift = true, .command = true}, 2,
              {"/d/a", "/d/b", "/d/c"}, 0},
             {"shift without anchor does nothing", {"/d/e"}, std::nullopt, click, {.shift = true}, 1, {"/d/e"},
              std::nullopt},
             {"right click on a selected entry keeps all", {"/d/a", "/d/c"}, 0, right, {}, 2, {"/d/a", "/d/c"}, 0},
             {"right click elsewhere selects it", {"/d/a"}, 0, right, {}, 3, {"/d/e"}, 3},
             {"a double click only opens", {"/d/a"}, 0, {.double_clicked = true}, {}, 1, {"/d/a"}, 0},
         }) {
        // Each case gets a new view, so no selection or anchor leaks in from the one before.
        FilesViewState view(profile);
        view.selection = c.before;
        view.selection_anchor = c.anchor;
        FrameActions actions;
        handle_entry_response(c.input, view, visible, c.index, c.modifiers, actions);
        EXPECT_EQ(view.selection, c.after) << c.what;
        EXPECT_EQ(view.selection_anchor, c.anchor_after) << c.what;
        // Only the double click may ask for a folder to be opened; the other inputs leave the
        // action empty.
        EXPECT_EQ(actions.open_folder.has_value(), c.input.double_clicked) << c.what;
    }
}

TEST(SortHeader, ItsKeyTurnsTheDirectionAnotherStartsAscending) {
    config::Settings s;
    // Choosing another column sorts by it in ascending order; a second click on the same one turns
    // the direction round.
    apply_sort_click(s, config::SortKey::Modified);
    EXPECT_EQ(s.sftp_sort, config::SortKey::Modified);
    EXPECT_FALSE(s.sftp_sort_descending);
    apply_sort_click(s, config::SortKey::Modified);
    EXPECT_TRUE(s.sftp_sort_descending);
    // The descending direction belonged to the previous key and must not carry over to the new
    // one.
    apply_sort_click(s, config::SortKey::Name);
    EXPECT_EQ(s.sftp_sort, config::SortKey::Name);
    EXPECT_FALSE(s.sftp_sort_descending);
}

}  // namespace
}  // namespace skelvane::ui
