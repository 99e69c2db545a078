/*
 * Checks how an entry of a file listing gets its icon: the kind from its name and mode, the short
 * badge from its extension, and colours that stay readable on the theme. For the kind, being a
 * folder decides first, then a known name or extension, and last the execute bits, which do not
 * count for links. Most rules stand as rows of tables, so a new rule is best added as a row.
 */
#include "ui/file_icons/file_icon_kind.hpp"

#include <gtest/gtest.h>

#include "ui/file_icons/file_icon_paint.hpp"

namespace skelvane::ui {
namespace {

// The default mode is a regular file with rw-r--r--. An empty mode stands for a listing without
// permissions, and the folder and link flags are set apart from the mode's type bits.
sftp::FileEntry file(std::string name, std::optional<std::uint32_t> mode = 0100644) {
    return sftp::FileEntry{.name = std::move(name),
                           .path = {},
                           .mtime = {},
                           .permissions = mode,
                           .size = 0,
                           .is_dir = false,
                           .is_symlink = false};
}

TEST(FileIconKind, ClassifiesByNameThenExecuteBits) {
    using K = FileIconKind;
    struct Case {
        const char* name;
        std::optional<std::uint32_t> mode;
        K kind;
    };
    // Special names must match whole, so authorized_keys2 is Other, while extensions ignore case.
    // The mode matters only where the name says nothing: README turns Executable with any one
    // execute bit, even 0100 or 0001, but tool.py with 0755 stays Code.
    const Case cases[] = {
        {"Makefile", 0644, K::Code},
        {"CMakeLists.txt", 0644, K::Code},
        {"Dockerfile", 0644, K::Code},
        {"id_ed25519", 0600, K::Key},
        {"authorized_keys", 0600, K::Key},
        {"id_rsa.pub", 0644, K::Key},
        {"authorized_keys2", 0644, K::Other},
        {"known_hosts.old", 0644, K::Other},
        {"known_hosts.old", 0755, K::Executable},
        {"backup.TAR.GZ", 0644, K::Archive},
        {".tar.gz", 0644, K::Archive},
        {"logs.tar.zst", 0644, K::Archive},
        {".bashrc", 0755, K::Config},
        {".notes.txt", 0644, K::Document},
        {".cache.weird", 0644, K::Other},
        {"README", 0644, K::Other},
        {"README", 0755, K::Executable},
        {"README", 0700, K::Executable},
        {"README", 0100, K::Executable},
        {"README", 0001, K::Executable},
        {"README", std::nullopt, K::Other},
        {"tool.py", 0755, K::Code},
        {"photo.JPEG", 0644, K::Image},
        {"clip.webm", 0644, K::Video},
        {"song.opus", 0644, K::Audio},
        {"report.pdf", 0644, K::Pdf},
        {"app.service", 0644, K::Config},
        {"run.sh", 0644, K::Executable},
        {"disk.qcow2", 0644, K::DiskImage},
        {"notes.", 0644, K::Other},
    };
    // The name is printed on failure because the loop goes on through the remaining rows.
    for (const Case& c : cases) EXPECT_EQ(file_icon_kind(file(c.name, c.mode)), c.kind) << c.name;
}

TEST(FileIconKind, ALinksOwnModeMakesNoScript) {
    // Links list as lrwxrwxrwx whether their target runs, is a text or is missing.
    for (const char* name : {"dangling", "to-notes"}) {
        // 0120777 is the link type with rwx for all. Read like a file's mode, it would make every
        // link a script.
        sftp::FileEntry link = file(name, 0120777);
        link.is_symlink = true;
        EXPECT_EQ(file_icon_kind(link), FileIconKind::Other) << name;
    }
    sftp::FileEntry script = file("deploy.sh", 0120777);
    script.is_symlink = true;
    EXPECT_EQ(file_icon_kind(script), FileIconKind::Executable) << "a known extension still counts";
}

TEST(FileIconKind, FoldersWinOverEveryName) {
    // By its name alone this would be an archive.
    sftp::FileEntry dir = file("archive.zip", 040755);
    dir.is_dir = true;
    EXPECT_EQ(file_icon_kind(dir), FileIconKind::Folder);
}

TEST(FileIconBadge, ShortAlphanumericExtensionsInCapitals) {
    struct Case {
        const char* name;
        std::optional<std::string> badge;
    };
    // Four characters still fit, as in JPEG, but the five of qcow2 do not. The pair tar.gz is
    // shortened to TGZ, while tar.xz gives its last part. A leading dot starts no extension, and a
    // hyphen rules the badge out.
    const Case cases[] = {
        {"backup.TAR.GZ", "TGZ"},     {"logs.tar.xz", "XZ"},          {"photo.JPEG", "JPEG"},  {"main.c", "C"},
        {"disk.qcow2", std::nullopt}, {"x.properties", std::nullopt}, {"a.b-c", std::nullopt}, {"README", std::nullopt},
        {".bashrc", std::nullopt},    {"notes.", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file_icon_badge(c.name), c.badge) << c.name;
}

TEST(FileIconColors, StayReadableOnTheTheme) {
    const UiPalette dark = palette_from_theme(*style::theme_by_name("Velmor Dark"));
    const FileIconColors on_dark = file_icon_colors(FileIconKind::Image, dark);
    EXPECT_EQ(to_hex(on_dark.icon), 0x4cbd98u);
    EXPECT_EQ(to_hex(on_dark.sheet), 0x23413bu);
    EXPECT_EQ(to_hex(on_dark.corner), 0x3e9379u);

    // The first step (2e9e79) lacks contrast on the light panel.
    const UiPalette light = palette_from_theme(*style::theme_by_name("Velmor Light"));
    const FileIconColors on_light = file_icon_colors(FileIconKind::Image, light);
    // Each channel is slightly darker than in the first step: 2e became 2c, 9e became 97 and 79
    // became 74.
    EXPECT_EQ(to_hex(on_light.icon), 0x2c9774u);
    EXPECT_EQ(to_hex(on_light.sheet), 0xddeee9u);
}

TEST(ContrastRatio, FollowsWcag) {
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05: 1.05 / 0.05 = 21,
    // the largest possible. Grey 119 has a luminance of about 0.184, so 1.05 / 0.234 gives 4.48.
    // Equal colours give 1, the smallest.
    EXPECT_NEAR(contrast_ratio(rgb(0, 0, 0), rgb(255, 255, 255)), 21.0f, 0.01f);
    EXPECT_NEAR(contrast_ratio(rgb(119, 119, 119), rgb(255, 255, 255)), 4.48f, 0.01f);
    EXPECT_FLOAT_EQ(contrast_ratio(rgb(10, 20, 30), rgb(10, 20, 30)), 1.0f);
}

}  // namespace
}  // namespace skelvane::ui
