/*
 * Checks how paths become file URIs and are read back, first singly and then in two list forms.
 * Encoding works byte by byte, so non-ASCII names come back from their escapes unchanged. Reading
 * takes the local host's name as its second argument and gives no path for a URI that names
 * another host or cannot be decoded whole. The list readers leave such entries out and go on.
 */
#include "core/file_uri.hpp"

#include <gtest/gtest.h>

namespace skelvane {
namespace {

TEST(FileUri, EncodesEveryByteButUnreservedOnesAndSlashes) {
    EXPECT_EQ(file_uri("/tmp/a b/100%/Отчёт #1?.txt"),
              "file:///tmp/a%20b/100%25/%D0%9E%D1%82%D1%87%D1%91%D1%82%20%231%3F.txt");
    EXPECT_EQ(file_uri("/x/A-z_0.9~"), "file:///x/A-z_0.9~");
    EXPECT_EQ(file_uri("/new\nline"), "file:///new%0Aline");
}

TEST(FileUri, EncodedPathsComeBackUnchanged) {
    // "/%41" is the telling case: its percent sign must itself be escaped, giving "/%2541", or
    // decoding would return "/A".
    for (std::string path : {"/", "/tmp/a b", "/100%", "/Отчёт.txt", "/a\nb", "/x/'$(rm)'", "/%41", "/+&=;,"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(file_uri_path(file_uri(path), "box"), path);
    }
}

TEST(FileUri, OnlyLocalFileUrisNameAPath) {
    struct Case {
        std::string_view uri;
        std::optional<std::string> path;
    };
    // The host may be empty, "localhost" or the given name, in either case of letters. A raw blank
    // is let through, but a raw tab, an encoded zero byte, a query or a fragment refuses the whole
    // URI.
    const Case cases[] = {
        {"file:///tmp/x", "/tmp/x"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file://LocalHost/tmp/x", "/tmp/x"},
        {"file://box/tmp/x", "/tmp/x"},
        {"file://BOX/tmp/x", "/tmp/x"},
        {"file:/tmp/x", "/tmp/x"},
        {"file:///tmp/%d0%be", "/tmp/о"},
        {"file:///tmp/raw blank", "/tmp/raw blank"},
        {"file://other/tmp/x", std::nullopt},
        {"file://box", std::nullopt},
        {"file:tmp/x", std::nullopt},
        {"file:", std::nullopt},
        {"http://box/tmp/x", std::nullopt},
        {"/tmp/x", std::nullopt},
        {"smb://server/share/x", std::nullopt},
        {"file:///tmp/%zz", std::nullopt},
        {"file:///tmp/%4", std::nullopt},
        {"file:///tmp/%", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file:///tmp/x?query", std::nullopt},
        {"file:///tmp/x#part", std::nullopt},
        {"file:///tmp/a\tb", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(file_uri_path(c.uri, "box"), c.path);
    }
    // With no host name known, an empty host still means this machine, while "x" matches nothing.
    EXPECT_EQ(file_uri_path("file:///tmp/x", ""), "/tmp/x");
    EXPECT_EQ(file_uri_path("file://x/tmp/x", ""), std::nullopt);
}

TEST(FileUri, UriListsEndLinesWithCrLfAndReadBothLineEnds) {
    const std::vector<std::string> paths{"/a b", "/100%", "/Я"};
    EXPECT_EQ(uri_list_text(paths), "file:///a%20b\r\nfile:///100%25\r\nfile:///%D0%AF\r\n");
    EXPECT_EQ(uri_list_paths(uri_list_text(paths), ""), paths);
    // The last entry has no line end and is still read.
    EXPECT_EQ(uri_list_paths("# comment\nfile:///a\n\nhttp://x/y\r\nfile:///b%zz\nfile:///c", ""),
              (std::vector<std::string>{"/a", "/c"}));
    EXPECT_TRUE(uri_list_paths("", "").empty());
    EXPECT_TRUE(uri_list_paths("just some text", "").empty());
}

TEST(FileUri, GnomeListsStartWithCopyOrCut) {
    const std::vector<std::string> paths{"/a b", "/Я"};
    EXPECT_EQ(gnome_copied_files_text(paths), "copy\nfile:///a%20b\nfile:///%D0%AF");
    EXPECT_EQ(gnome_copied_files_paths(gnome_copied_files_text(paths), ""), paths);
    EXPECT_EQ(gnome_copied_files_paths("cut\r\nfile:///a\r\n", ""), std::vector<std::string>{"/a"});
    // Without "copy" or "cut" on the first line the text is no such list, even if its lines are
    // good URIs.
    EXPECT_TRUE(gnome_copied_files_paths("file:///a\nfile:///b", "").empty());
    EXPECT_TRUE(gnome_copied_files_paths("move\nfile:///a", "").empty());
    EXPECT_TRUE(gnome_copied_files_paths("", "").empty());
}

}  // namespace
}  // namespace skelvane
