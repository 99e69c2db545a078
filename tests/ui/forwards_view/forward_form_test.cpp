#include "ui/forwards_view/forward_form.hpp"

#include <gtest/gtest.h>

#include "config/labels.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::forwards_view {
namespace {

using config::ForwardKind;

TEST(ForwardForm, RowsFollowTheKindAndTheDestinationComesBack) {
    testing::HeadlessUi ui;
    config::PortForward forward;
    forward.dest_host = "db.internal";
    forward.dest_port = 5432;
    auto draw = [&] { testing::in_window([&] { forward_form_grid(ImGui::GetID("fwd-form"), forward); }); };
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("Локальный (-L)"));
    EXPECT_TRUE(ui.find_text("Локальный порт"));
    EXPECT_TRUE(ui.find_text("Куда (с сервера)"));
    EXPECT_TRUE(ui.find_text("5432"));
    // The port field stands level with the host field beside it.
    auto host = ui.find_text("db.internal");
    auto port = ui.find_text("5432");
    ASSERT_TRUE(host && port);
    EXPECT_NEAR(port->max.y, host->max.y, 1.0f);

    auto choose = [&](std::string_view entry) {
        auto combo = ui.find_text(config::forward_kind_label(forward.kind));
        ASSERT_TRUE(combo);
        ui.click({combo->min.x + 2, combo->min.y + 2}, draw);
        ui.frames(2, draw);
        std::optional<testing::DrawnText> item;
        for (const auto& text : ui.texts())
            if (text.text == entry) item = text;  // the list's entry is drawn last
        ASSERT_TRUE(item) << entry;
        ui.click({item->min.x + 2, item->min.y + 2}, draw);
        ui.frames(2, draw);
    };
    choose("Удалённый (-R)");
    EXPECT_EQ(forward.kind, ForwardKind::Remote);
    EXPECT_TRUE(ui.find_text("Порт на сервере"));
    EXPECT_TRUE(ui.find_text("Куда (с этого ПК)"));

    choose("SOCKS5 (-D)");
    EXPECT_EQ(forward.kind, ForwardKind::Dynamic);
    EXPECT_FALSE(ui.find_text("Куда"));
    EXPECT_FALSE(ui.find_text("5432"));
    EXPECT_EQ(forward.dest_host, "db.internal");

    choose("Локальный (-L)");
    EXPECT_TRUE(ui.find_text("5432"));
    EXPECT_TRUE(forward.auto_start);  // the form has no control for it
}

TEST(ForwardForm, ExplanationsPerKind) {
    EXPECT_NE(forward_kind_explanation(ForwardKind::Local).find("(например, базе данных)"), std::string::npos);
    EXPECT_NE(forward_kind_explanation(ForwardKind::Remote).find("с этого компьютера"), std::string::npos);
    EXPECT_NE(forward_kind_explanation(ForwardKind::Dynamic).find("SOCKS5"), std::string::npos);
}

}  // namespace
}  // namespace skelvane::ui::forwards_view
