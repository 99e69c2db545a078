// The files view of a session against the private sshd (internal-sftp on
// this machine, so fixtures are prepared and checked on disk): opening in
// the host's folder, every navigation route, a typed path that does not
// exist, a disconnect and a reconnect, driven through headless frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files_rig.hpp"
#include "i18n/i18n.hpp"
#include "ui/session/session_bar.hpp"

namespace skelvane::testing {
namespace {

using i18n::tr;
namespace fs = std::filesystem;

TEST(FilesView, OpensTheHostFolderAndNavigatesEveryWay) {
    FilesRig rig;
    auto& s = *rig.s;
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    for (const char* name : {"dir with blanks", "Папка", "it's \"quoted\".txt", "É.txt", "to-folder", "dangling"})
        EXPECT_TRUE(rig.shows(name)) << name;
    EXPECT_FALSE(rig.shows(".hidden"));
    const auto status = rig.ui.find_text(tr("Показано: {shown}, скрыто: {hidden}", {{"shown", "6"}, {"hidden", "1"}}));
    ASSERT_TRUE(status);
    // The tab keeps a margin inside the area it is given.
    const float area_left = rig.ui.context()->Style.WindowPadding.x;
    EXPECT_GE(status->min.x, area_left + 8.0f);
    const auto filter = rig.ui.find_text(tr("Фильтр"));
    ASSERT_TRUE(filter);
    EXPECT_GE(rig.ui.fill_extent(filter->centre()).Min.x, area_left + 8.0f);

    // A click selects, a double click on a folder opens it.
    rig.click_text("Папка");
    EXPECT_EQ(s.files.selection, (std::set<std::string>{rig.path("Папка")}));
    rig.click_text("to-folder", 2);
    ASSERT_TRUE(rig.lists(rig.path("to-folder")));
    EXPECT_TRUE(rig.shows("inner.txt"));
    EXPECT_TRUE(s.files.selection.empty());

    // Breadcrumb: the fixture folder's segment.
    rig.click_text(rig.root.path().filename().string());
    ASSERT_TRUE(rig.lists(rig.root.path().string()));

    // Enter on the one selected folder opens it; ⬆ comes back.
    rig.click_text("dir with blanks");
    rig.ui.press(SDL_SCANCODE_RETURN, rig.draw());
    ASSERT_TRUE(rig.lists(rig.path("dir with blanks")));
    EXPECT_TRUE(rig.ui.find_text(tr("Каталог пуст. Перетащите файлы в окно, чтобы загрузить их.")));
    rig.click_text("⬆");
    ASSERT_TRUE(rig.lists(rig.root.path().string()));

    // A typed path, blanks around it; then one that does not exist.
    rig.click_text("✏");
    rig.frames(2);
    EXPECT_EQ(s.files.path_input, rig.root.path().string());
    s.files.path_input.clear();
    rig.ui.text("  " + rig.path("Папка") + "  ");
    rig.ui.press(SDL_SCANCODE_RETURN, rig.draw());
    ASSERT_TRUE(rig.lists(rig.path("Папка")));

    rig.click_text("✏");
    rig.frames(2);
    s.files.path_input.clear();
    rig.ui.text(rig.path("missing"));
    rig.ui.press(SDL_SCANCODE_RETURN, rig.draw());
    ASSERT_TRUE(rig.run_until(s, [&] { return !rig.notices.empty(); }));
    EXPECT_TRUE(rig.notices.back().error);
    EXPECT_NE(rig.notices.back().text.find("missing"), std::string::npos);
    rig.frames(2);
    EXPECT_EQ(s.files.current_dir, rig.path("Папка"));
    EXPECT_EQ(s.files.path_input, rig.path("Папка"));

    // A double click on a file opens it in the editor.
    rig.click_text("inner.txt", 2);
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.editors.empty(); }));
    EXPECT_EQ(s.editors.front().path, rig.path("Папка/inner.txt"));

    // ⟳ and 🏠.
    rig.click_text("🏠");
    ASSERT_TRUE(rig.lists("/home/" + std::string(kTestUser)));
    rig.click_text("⟳");
    ASSERT_TRUE(rig.lists("/home/" + std::string(kTestUser)));
}

TEST(FilesView, AFilesMenuOpensACopyInTheExternalEditor) {
    FilesRig rig;
    auto& s = *rig.s;
    rig.ctx.settings.external_editor = "true";
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    rig.click_text("Папка", 2);
    ASSERT_TRUE(rig.lists(rig.path("Папка")));

    const auto file = rig.ui.find_exact("inner.txt");
    ASSERT_TRUE(file);
    rig.ui.click(file->centre(), rig.draw(), ImGuiMouseButton_Right);
    rig.frames(2);
    rig.click_text(tr("↗ Открыть во внешнем редакторе"));
    ASSERT_TRUE(rig.run_until(s, [&] { return !s.external_edits.empty() && s.external_edits.front().local_path; }));
    EXPECT_EQ(s.external_edits.front().remote_path->get(), rig.path("Папка/inner.txt"));
    std::ifstream copy(*s.external_edits.front().local_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "Папка/inner.txt");
}

TEST(FilesView, ADisconnectAndAReconnectOpenTheHomeFolder) {
    FilesRig rig;
    auto& s = *rig.s;
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));

    s.close(rig.ctx);
    s.state = ui::connection_state::Disconnected{tr("Отключено")};
    rig.frames(2);
    EXPECT_TRUE(rig.ui.find_text(tr("Нет подключения")));

    // The start folder served the first open only.
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists("/home/" + std::string(kTestUser)));
}

// Press on `from`, move in steps to `to`, release there.
void drag(FilesRig& rig, ImVec2 from, ImVec2 to) {
    // Past the double-click time: a press right after a click on the same
    // entry would open it.
    rig.ui.advance(1.0);
    rig.ui.mouse_move(from);
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.frames(1);
    for (int step = 1; step <= 8; ++step) {
        rig.ui.mouse_move({from.x + (to.x - from.x) * step / 8.0f, from.y + (to.y - from.y) * step / 8.0f});
        rig.frames(1);
    }
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.frames(1);
}

TEST(FilesView, DraggingOntoAFolderRowOrABreadcrumbMovesOnDisk) {
    FilesRig rig;
    auto& s = *rig.s;
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));

    // Onto itself nothing happens; onto a folder row the file moves.
    auto file = rig.ui.find_exact("É.txt");
    ASSERT_TRUE(file);
    drag(rig, file->centre(), rig.ui.find_exact("É.txt")->centre());
    EXPECT_FALSE(s.files.dragging);
    rig.frames(1);
    file = rig.ui.find_exact("É.txt");
    drag(rig, file->centre(), rig.ui.find_exact("Папка")->centre());
    ASSERT_TRUE(rig.run_until(s, [&] { return !rig.notices.empty(); }));
    EXPECT_FALSE(rig.notices.back().error) << rig.notices.back().text;
    EXPECT_TRUE(fs::exists(rig.root / "Папка" / "É.txt"));
    EXPECT_FALSE(fs::exists(rig.root / "É.txt"));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    EXPECT_FALSE(rig.shows("É.txt"));

    // From inside the folder back up onto the breadcrumb's segment.
    rig.click_text("Папка", 2);
    ASSERT_TRUE(rig.lists(rig.path("Папка")));
    rig.frames(2);
    const auto moved = rig.ui.find_exact("É.txt");
    const auto segment = rig.ui.find_exact(rig.root.path().filename().string());
    ASSERT_TRUE(moved && segment);
    // Escape ends a drag without a move.
    rig.ui.advance(1.0);
    rig.ui.mouse_move(moved->centre());
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.frames(1);
    rig.ui.mouse_move({moved->centre().x + 40, moved->centre().y + 40});
    rig.frames(2);
    EXPECT_TRUE(s.files.dragging);
    rig.ui.press(SDL_SCANCODE_ESCAPE, rig.draw());
    EXPECT_FALSE(s.files.dragging);
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.frames(1);

    const std::size_t before = rig.notices.size();
    drag(rig, moved->centre(), segment->centre());
    ASSERT_TRUE(rig.run_until(s, [&] { return rig.notices.size() > before; }));
    EXPECT_TRUE(fs::exists(rig.root / "É.txt"));
    EXPECT_FALSE(fs::exists(rig.root / "Папка" / "É.txt"));
    EXPECT_TRUE(s.editors.empty());
}

TEST(FilesView, TilesFilterMarqueeAndOpenInTerminal) {
    FilesRig rig;
    auto& s = *rig.s;
    rig.ctx.settings.sftp_layout = config::FilesLayout::Tiles;
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    EXPECT_TRUE(rig.shows("Папка"));
    EXPECT_TRUE(rig.ui.find_text("100%"));

    // A band from the empty space below the tiles up over the first row.
    const auto first = rig.ui.find_exact("dir with blanks");
    ASSERT_TRUE(first);
    drag(rig, {1100, 600}, {first->centre().x - 10, first->centre().y});
    EXPECT_GE(s.files.selection.size(), 2u);
    EXPECT_FALSE(s.files.marquee);
    rig.click_text("Папка");
    EXPECT_EQ(s.files.selection.size(), 1u);
    // Ctrl+A selects what is visible.
    rig.ui.key(SDL_SCANCODE_LCTRL, true);
    rig.ui.press(SDL_SCANCODE_A, rig.draw());
    rig.ui.key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(s.files.selection.size(), 6u);

    // The filter keeps names containing its text, in any case.
    rig.click_text(tr("🔍  Фильтр"));
    rig.ui.text("É");
    rig.frames(2);
    EXPECT_TRUE(rig.shows("É.txt"));
    EXPECT_FALSE(rig.shows("Папка"));
    rig.ui.press(SDL_SCANCODE_BACKSPACE, rig.draw());
    rig.frames(2);
    EXPECT_TRUE(s.files.filter.empty());

    // The folder's menu puts the shell there.
    const auto folder = rig.ui.find_exact("Папка");
    ASSERT_TRUE(folder);
    rig.ui.click(folder->centre(), rig.draw(), ImGuiMouseButton_Right);
    rig.frames(2);
    rig.click_text(tr("⌨ Открыть в терминале"));
    EXPECT_EQ(s.view, ui::ViewMode::Terminal);
    s.send_input("pwd\r");
    EXPECT_TRUE(rig.wait_for_text(s, "\n" + rig.path("Папка") + "\n"));
}

std::string first_field(const std::string& text) { return text.substr(0, text.find('\t')); }

// Chooses `item` of the entry's "🚀 Ещё" submenu, which does not offer `absent`.
void more_item(FilesRig& rig, std::string_view entry, std::string_view item, std::string_view absent = {}) {
    const auto row = rig.ui.find_exact(entry);
    ASSERT_TRUE(row) << entry;
    rig.ui.click(row->centre(), rig.draw(), ImGuiMouseButton_Right);
    rig.frames(2);
    const auto more = rig.ui.find_exact(tr("🚀 Ещё"));
    ASSERT_TRUE(more);
    rig.ui.mouse_move(more->centre());
    rig.frames(3);
    if (!absent.empty()) {
        EXPECT_FALSE(rig.shows(absent)) << absent;
    }
    rig.click_text(item);
}

TEST(FilesView, HelperCommandsRunOnTheServer) {
    FilesRig rig;
    auto& s = *rig.s;
    rig.file("-x");
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    const auto notice_after = [&](std::size_t before) {
        EXPECT_TRUE(rig.run_until(s, [&] { return rig.notices.size() > before; }));
        return rig.notices.size() > before ? rig.notices.back() : ui::Notice{};
    };

    // A file's menu offers no folder size, a folder's no SHA-256.
    more_item(rig, "-x", tr("🔐 SHA-256"), tr("🔢 Размер папки"));
    const auto sha = notice_after(0);
    const auto digest = run_program({"sha256sum"}, "-x").output.substr(0, 64);
    EXPECT_EQ(sha, (ui::Notice{tr("SHA-256 скопирован") + ": -x — " + digest, false}));
    EXPECT_EQ(rig.clipboard, std::vector<std::string>{digest});

    more_item(rig, "Папка", tr("🔢 Размер папки"), tr("🔐 SHA-256"));
    const auto size = notice_after(1);
    EXPECT_EQ(size.text, tr("Размер папки") + ": Папка — " + first_field(run_program({"du", "-sh", rig.path("Папка")}).output));
    EXPECT_FALSE(size.error);

    // Compress, then extract what was removed meanwhile; both list the folder again.
    more_item(rig, "Папка", tr("📦 Сжать в .tar.gz"), tr("📦 Распаковать здесь"));
    EXPECT_EQ(notice_after(2), (ui::Notice{tr("Архив создан") + ": Папка", false}));
    ASSERT_TRUE(rig.run_until(s, [&] { rig.frames(1); return rig.shows("Папка.tar.gz"); }));
    fs::remove_all(rig.root / "Папка");
    more_item(rig, "Папка.tar.gz", tr("📦 Распаковать здесь"));
    EXPECT_EQ(notice_after(3), (ui::Notice{tr("Архив распакован") + ": Папка.tar.gz", false}));
    EXPECT_TRUE(fs::exists(rig.root / "Папка" / "inner.txt"));

    // A failure names the action and the entry; nothing goes to the clipboard.
    fs::remove(rig.root / "-x");
    more_item(rig, "-x", tr("🔐 SHA-256"));
    const auto failed = notice_after(4);
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(failed.text.starts_with(tr("SHA-256 скопирован") + ": -x: ")) << failed.text;
    EXPECT_EQ(rig.clipboard.size(), 1u);

    // With two entries selected the submenu is not offered.
    rig.click_text("Папка");
    rig.ui.key(SDL_SCANCODE_LCTRL, true);
    rig.click_text("É.txt");
    rig.ui.key(SDL_SCANCODE_LCTRL, false);
    rig.ui.click(rig.ui.find_exact("É.txt")->centre(), rig.draw(), ImGuiMouseButton_Right);
    rig.frames(2);
    EXPECT_TRUE(rig.shows(tr("🔗 Копировать путь")));
    EXPECT_FALSE(rig.shows(tr("🚀 Ещё")));
}

}  // namespace
}  // namespace skelvane::testing

namespace skelvane::testing {
namespace {

// A real picture on the server: its tile asks for the thumbnail, the answer
// comes back as the session's event and the tile draws the texture.
TEST(FilesView, TilesShowThumbnailsOfPicturesOnTheServer) {
    FilesRig rig;
    auto& s = *rig.s;
    const std::string picture = rig.path("red.png");
    ASSERT_EQ(std::system(("convert -size 40x20 xc:red '" + picture + "' 2>/dev/null").c_str()), 0);
    give_to_test_user(picture);
    rig.ctx.settings.sftp_layout = config::FilesLayout::Tiles;
    ASSERT_TRUE(rig.connect(s));
    ASSERT_TRUE(rig.lists(rig.root.path().string()));
    // Events are applied inside a frame, as the window does, so that the
    // texture goes to this window's store.
    ASSERT_TRUE(wait_until([&] {
        rig.ui.frame([&] {
            rig.apply(s);
            rig.draw()();
        });
        auto found = s.files.thumbnails.entries.find(picture);
        return found != s.files.thumbnails.entries.end() && found->second.state == ui::ThumbState::Ready;
    }));
    EXPECT_EQ(s.files.thumbnails.in_flight, 0u);
    const ui::Texture& texture = s.files.thumbnails.entries.at(picture).texture;
    EXPECT_EQ(texture.width(), 40);
    EXPECT_EQ(texture.height(), 20);
    rig.frames(1);
    bool drawn = false;
    const ImDrawData& data = rig.ui.draw_data();
    for (int l = 0; l < data.CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data.CmdLists[l]->CmdBuffer) drawn |= cmd.TextureId == texture.id();
    EXPECT_TRUE(drawn);
    // Only the picture was asked for.
    EXPECT_EQ(s.files.thumbnails.entries.size(), 1u);
}

}  // namespace
}  // namespace skelvane::testing
