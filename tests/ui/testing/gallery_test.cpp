#include "ui/testing/gallery.hpp"

#include <gtest/gtest.h>

#include "i18n/i18n.hpp"
#include "ui/style/apply_theme.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui {
namespace {

TEST(WidgetGallery, DrawsEveryWidgetInEveryTheme) {
    testing::HeadlessUi ui;
    WidgetGalleryState state;
    for (const style::Theme& theme : style::all_themes()) {
        apply_theme(*ui.context(), theme);
        ui.frames(2, [&] { testing::in_window([&] { widget_gallery(state); }, {1200, 760}); });
    }
    EXPECT_TRUE(ui.find_text("Сохранить"));
    EXPECT_TRUE(ui.find_text("Закрыть сессию?"));
}

}  // namespace
}  // namespace skelvane::ui
