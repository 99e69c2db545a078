/*
 * Checks which language key a file name gives: some whole names have their own key, otherwise the
 * lower-cased extension decides, mapped where needed ("yml" to "yaml").
 */
#include "editor/editor_language.hpp"

#include <gtest/gtest.h>

namespace skelvane::editor {
namespace {

TEST(EditorLanguage, KeysOfFileNames) {
    struct Case {
        std::string_view name;
        std::string_view key;
    };
    // Names without a usable extension give "sh", among them "notes." and ".env", whose leading
    // dot starts no extension; "prod.env" has one and gives "ini".
    const Case cases[] = {
        {"Makefile", "Makefile"},
        {"GNUmakefile", "sh"},
        {"Dockerfile", "Dockerfile"},
        {"DOCKERFILE", "Dockerfile"},
        {"Dockerfile.dev", "dev"},
        {".bashrc", "sh"},
        {"notes.", "sh"},
        {"CONFIG.YML", "yaml"},
        {"nginx.conf", "ini"},
        {"app.service", "ini"},
        {".env", "sh"},
        {"prod.env", "ini"},
        {"archive.tar.gz", "gz"},
        {"main.RS", "rs"},
        {"ДАННЫЕ.JSON", "json"},
    };
    for (const Case& c : cases) EXPECT_EQ(editor_language(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace skelvane::editor
