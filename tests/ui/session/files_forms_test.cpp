// The files view's forms and properties against the private sshd, checked
// on disk: create, rename, permissions and delete by their menus, keys and
// buttons (names starting with '-' too), the server's refusals, open
// documents and external edits following a rename, and the properties of a
// quoted path, a folder and links.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files_rig.hpp"
#include "i18n/i18n.hpp"
#include "ui/editor/editor_remote.hpp"
#include "ui/sftp_view/file_forms.hpp"
#include "ui/sftp_view/permission_boxes.hpp"

namespace skelvane::testing {
namespace {

using i18n::tr;
namespace fs = std::filesystem;

std::uint32_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FormsRig : FilesRig {
    FormsRig() {
        EXPECT_TRUE(connect(*s));
        EXPECT_TRUE(lists(root.path().string()));
    }
    // Opens the menu of the row showing `name` and picks `item`.
    void menu(std::string_view name, std::string_view item) {
        frames(1);
        const auto row = ui.find_exact(name);
        ASSERT_TRUE(row) << name;
        ui.click(row->centre(), draw(), ImGuiMouseButton_Right);
        frames(2);
        click_text(item);
        frames(2);
    }
    void background_menu(std::string_view item) {
        // Empty space below the rows, reached by a pointer that moves there.
        ui.mouse_move({600, 650});
        frames(1);
        ui.click({600, 650}, draw(), ImGuiMouseButton_Right);
        frames(2);
        click_text(item);
        frames(2);
    }
    // Types into the focused name field (its text selected) and confirms.
    void enter_name(std::string_view name) {
        ui.text(name);
        frames(1);
        ui.press(SDL_SCANCODE_RETURN, draw());
        frames(1);
    }
    bool disk(const std::function<bool()>& done) {
        return wait_until([&] {
            apply(*s);
            frames(1);
            return done();
        });
    }
    std::size_t errors() const {
        return std::ranges::count_if(notices, [](const ui::Notice& n) { return n.error; });
    }
};

TEST(FilesForms, CreateRenamePermissionsAndDeleteOnDisk) {
    FormsRig rig;
    auto& s = *rig.s;

    rig.background_menu(tr("📁 Новая папка"));
    rig.enter_name("-new dir");
    EXPECT_FALSE(s.files.dialog);
    ASSERT_TRUE(rig.disk([&] { return fs::is_directory(rig.root / "-new dir") && rig.shows("-new dir"); }));

    rig.click_text(tr("+ Создать"));
    rig.frames(2);
    rig.click_text(tr("📄 Файл"));
    rig.frames(2);
    rig.enter_name("  -f.txt ");
    ASSERT_TRUE(rig.disk([&] { return fs::exists(rig.root / "-f.txt") && rig.shows("-f.txt"); }));

    // An existing name: the server refuses, nothing is truncated.
    rig.background_menu(tr("📄 Новый файл"));
    rig.enter_name("É.txt");
    ASSERT_TRUE(rig.disk([&] { return rig.errors() == 1; }));
    EXPECT_EQ(content_of(rig.root / "É.txt"), "É.txt");

    rig.menu("-f.txt", tr("✏ Переименовать"));
    ASSERT_TRUE(s.files.dialog);
    rig.enter_name("É.txt");
    ASSERT_TRUE(rig.disk([&] { return rig.errors() == 2; }));
    EXPECT_NE(rig.notices.back().text.find(rig.path("É.txt") + " уже существует"), std::string::npos)
        << rig.notices.back().text;
    EXPECT_TRUE(fs::exists(rig.root / "-f.txt"));

    rig.menu("-f.txt", tr("✏ Переименовать"));
    rig.enter_name("-g.txt");
    ASSERT_TRUE(rig.disk([&] { return fs::exists(rig.root / "-g.txt") && rig.shows("-g.txt"); }));
    EXPECT_FALSE(fs::exists(rig.root / "-f.txt"));
    // The same name again only closes the form.
    rig.menu("-g.txt", tr("✏ Переименовать"));
    rig.enter_name(" -g.txt");
    EXPECT_FALSE(s.files.dialog);

    // Owner's execute box, then "Применить".
    const std::uint32_t before = mode_of(rig.root / "-g.txt");
    rig.menu("-g.txt", tr("🔒 Права доступа…"));
    rig.ui.click(ui::testing::permission_box(rig.ui, rig.draw(), 0, 2), rig.draw());
    rig.click_text(tr("Применить"));
    ASSERT_TRUE(rig.disk([&] { return mode_of(rig.root / "-g.txt") == (before ^ 0100); }));

    // Two selected entries: each keeps its own set-group-id bit.
    fs::permissions(rig.root / "-new dir", static_cast<fs::perms>(02755));
    const bool setgid_kept = (mode_of(rig.root / "-new dir") & 02000) != 0;
    rig.click_text("⟳");
    // A listing asked for earlier may still arrive first: wait for one that
    // shows the new bit.
    const std::uint32_t listed = setgid_kept ? 02755 : 0755;
    ASSERT_TRUE(rig.disk([&] {
        const auto dir = std::ranges::find(s.files.entries, rig.path("-new dir"), &sftp::FileEntry::path);
        return !s.files.loading && dir != s.files.entries.end() && (dir->permissions.value_or(0) & 07777) == listed;
    }));
    rig.click_text("-g.txt");
    rig.ui.key(SDL_SCANCODE_LCTRL, true);
    rig.click_text("-new dir");
    rig.ui.key(SDL_SCANCODE_LCTRL, false);
    ASSERT_EQ(s.files.selection.size(), 2u);
    rig.menu("-g.txt", tr("🔒 Права доступа…"));
    EXPECT_TRUE(rig.shows(tr("Объектов: {n}", {{"n", "2"}})));
    rig.click_text(tr("Применить"));
    ASSERT_TRUE(rig.disk([&] {
        return (mode_of(rig.root / "-new dir") & 0777) == ((before ^ 0100) & 0777) &&
               mode_of(rig.root / "-g.txt") == (before ^ 0100);
    }));
    if (setgid_kept) {
        EXPECT_EQ(mode_of(rig.root / "-new dir") & 07000, 02000u);
    }

    // The Delete key asks for the selected entries; a folder goes whole.
    std::ofstream(rig.root / "-new dir" / "inside") << "x";
    rig.click_text("-g.txt");
    rig.ui.press(SDL_SCANCODE_DELETE, rig.draw());
    rig.frames(2);
    EXPECT_TRUE(rig.shows(ui::delete_question({rig.path("-g.txt")})));
    rig.click_text(tr("Удалить"));
    ASSERT_TRUE(rig.disk([&] { return !fs::exists(rig.root / "-g.txt"); }));
    rig.click_text("-new dir");
    rig.click_text("🗑");
    rig.frames(2);
    rig.click_text(tr("Удалить"));
    ASSERT_TRUE(rig.disk([&] { return !fs::exists(rig.root / "-new dir") && !rig.shows("-new dir"); }));
    EXPECT_EQ(rig.errors(), 2u);
}

TEST(FilesForms, ARenamedDocumentAndExternalEditSaveUnderTheNewName) {
    FormsRig rig;
    auto& s = *rig.s;
    rig.ctx.settings.external_editor = "true";

    rig.click_text("É.txt", 2);
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.editors.empty() && s.editors.front().text() == "É.txt"; }));
    rig.menu("it's \"quoted\".txt", tr("↗ Открыть во внешнем редакторе"));
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.external_edits.empty() && s.external_edits.front().local_path; }));

    rig.menu("É.txt", tr("✏ Переименовать"));
    rig.enter_name("-renamed.txt");
    rig.menu("it's \"quoted\".txt", tr("✏ Переименовать"));
    rig.enter_name("-edited.txt");
    ASSERT_TRUE(rig.disk([&] {
        return s.editors.front().path == rig.path("-renamed.txt") &&
               s.external_edits.front().remote_path->get() == rig.path("-edited.txt");
    }));

    ui::EditorDoc& doc = s.editors.front();
    doc.editor.buffer.move_caret_to(doc.text().size(), false);
    doc.editor.buffer.type(" saved");
    ui::start_editor_save(doc, ui::editor_remote(rig.ctx.executor, s.event_sink(rig.ctx), s.files.sftp), false);
    ASSERT_TRUE(rig.disk([&] { return content_of(rig.root / "-renamed.txt") == "É.txt saved"; }));
    EXPECT_FALSE(fs::exists(rig.root / "É.txt"));

    // The watcher uploads a change of the copy to where the file is now.
    std::ofstream(*s.external_edits.front().local_path, std::ios::app) << " edited";
    ASSERT_TRUE(rig.disk([&] { return content_of(rig.root / "-edited.txt") == "it's \"quoted\".txt edited"; }));
    EXPECT_FALSE(fs::exists(rig.root / "it's \"quoted\".txt"));
}

TEST(FilesForms, PropertiesOfAQuotedPathAFolderAndLinks) {
    FormsRig rig;
    auto& s = *rig.s;
    struct stat info {};
    ASSERT_EQ(::lstat(rig.path("it's \"quoted\".txt").c_str(), &info), 0);
    const std::string owner = std::string(::getpwuid(info.st_uid)->pw_name) + " : " + ::getgrgid(info.st_gid)->gr_name +
                              "  (uid " + std::to_string(info.st_uid) + ", gid " + std::to_string(info.st_gid) + ")";

    // Alt+Enter on the selection; the owner's names come from the server's command.
    rig.click_text("it's \"quoted\".txt");
    rig.ui.key(SDL_SCANCODE_LALT, true);
    rig.ui.press(SDL_SCANCODE_RETURN, rig.draw());
    rig.ui.key(SDL_SCANCODE_LALT, false);
    ASSERT_TRUE(s.files.props_dialog);
    ASSERT_TRUE(rig.disk([&] { return rig.shows(owner); }));
    EXPECT_TRUE(rig.shows(tr("Файл")));
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.draw());
    EXPECT_FALSE(s.files.props_dialog);

    rig.menu("Папка", tr("🗄 Свойства…"));
    ASSERT_TRUE(rig.disk([&] { return rig.shows(tr("файлов: {files}, папок: {dirs}", {{"files", "1"}, {"dirs", "0"}})); }));
    EXPECT_TRUE(rig.shows(tr("Папка")));
    rig.click_text(tr("Закрыть"));
    EXPECT_FALSE(s.files.props_dialog);

    struct Link {
        std::string name, type, target;
    };
    for (const auto& link : std::vector<Link>{{"to-folder", tr("Ссылка на папку"), "Папка"},
                                              {"dangling", tr("Битая ссылка"), "nowhere"}}) {
        rig.menu(link.name, tr("🗄 Свойства…"));
        ASSERT_TRUE(rig.disk([&] { return rig.shows(link.type); })) << link.name;
        EXPECT_TRUE(rig.shows(link.target));
        rig.ui.click({5, 5}, rig.draw());
        EXPECT_FALSE(s.files.props_dialog);
    }

    // Several entries: counted from the listing, no probe.
    rig.click_text("Папка");
    rig.ui.key(SDL_SCANCODE_LCTRL, true);
    rig.click_text("É.txt");
    rig.ui.key(SDL_SCANCODE_LCTRL, false);
    rig.menu("É.txt", tr("🗄 Свойства выбранных…"));
    EXPECT_TRUE(rig.shows(tr("Выбрано: {n}", {{"n", "2"}})));
    EXPECT_FALSE(s.files.props_dialog->cancel);
}

}  // namespace
}  // namespace skelvane::testing
