#include "ui/forwards_view/forwards_panel.hpp"

#include <gtest/gtest.h>

#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/test_window.hpp"

namespace skelvane::ui::forwards_view {
namespace {

using config::ForwardKind;
using config::PortForward;

PortForward forward(ForwardKind kind, std::string bind_host, std::uint16_t bind_port, std::uint16_t dest_port = 80) {
    PortForward f;
    f.kind = kind;
    f.bind_host = std::move(bind_host);
    f.bind_port = bind_port;
    f.dest_port = dest_port;
    return f;
}

// The panel of one session in a window, with what it reported.
struct Panel {
    void draw(int frames = 2) {
        ui.frames(frames, [&] { testing::in_window([&] { record(); }, {700, 700}); });
    }
    void record() {
        auto acted = show_forwards_panel({42, rows, &form, connected});
        if (acted.stop) stops.push_back(*acted.stop);
        if (acted.start) starts.push_back(*acted.start);
    }
    void click_text(std::string_view text) {
        auto found = ui.find_text(text);
        ASSERT_TRUE(found) << text;
        ui.click({found->min.x + 2, found->min.y + 2}, [&] { testing::in_window([&] { record(); }, {700, 700}); });
    }
    ImU32 colour_of(std::string_view text) const {
        auto found = ui.find_text(text);
        return found ? found->colour : 0;
    }

    testing::HeadlessUi ui;
    std::vector<ForwardRow> rows;
    PortForward form;
    bool connected = false;
    std::vector<std::uint64_t> stops;
    std::vector<PortForward> starts;
};

TEST(ForwardsPanel, StartsOnlyAValidForwardOnAConnectedSession) {
    Panel panel;
    panel.draw();
    EXPECT_TRUE(panel.ui.find_text("Нет активных пробросов"));
    EXPECT_TRUE(panel.ui.find_text("Не указан порт прослушивания"));
    panel.click_text("Запустить");
    EXPECT_TRUE(panel.starts.empty());
    auto delay = take_repaint_delay(*panel.ui.context());
    ASSERT_TRUE(delay);
    EXPECT_DOUBLE_EQ(*delay, 0.5);

    // Valid but not connected: still disabled, and nothing said why.
    panel.form = forward(ForwardKind::Local, "127.0.0.1", 8080);
    panel.draw();
    EXPECT_FALSE(panel.ui.find_text("Не указан"));
    panel.click_text("Запустить");
    EXPECT_TRUE(panel.starts.empty());

    panel.connected = true;
    panel.draw();
    panel.click_text("Запустить");
    ASSERT_EQ(panel.starts.size(), 1u);
    EXPECT_EQ(panel.starts[0].bind_port, 8080);
    EXPECT_EQ(panel.form.bind_port, 8080);  // the form keeps its values

    panel.form.dest_host = "  ";
    panel.draw();
    EXPECT_TRUE(panel.ui.find_text("Не указан адрес назначения"));
}

TEST(ForwardsPanel, RowsShowStartingCountersAndErrorsAndStopOnClick) {
    Panel panel;
    const UiPalette p = palette_from_theme(style::theme_or_default(""));
    const PortForward local = forward(ForwardKind::Local, "127.0.0.1", 8080, 5432);
    const PortForward remote = forward(ForwardKind::Remote, "0.0.0.0", 9000, 3000);
    const PortForward socks = forward(ForwardKind::Dynamic, "127.0.0.1", 1080);
    forward::ForwardStats stats;
    stats.bytes = 1536;
    stats.connections = 3;
    const std::string error = "не удалось занять 127.0.0.1:1080: Address already in use";
    panel.rows = {{1, &local, true, nullptr, nullptr}, {2, &remote, false, &stats, nullptr},
                  {3, &socks, false, nullptr, &error}};
    panel.draw();
    EXPECT_EQ(panel.colour_of("запуск…"), straight_color(p.text_muted));
    EXPECT_TRUE(panel.ui.find_text("соединений: 0 · 1.5 КБ"));
    EXPECT_EQ(panel.colour_of("не удалось занять 127.0.0.1:1080"), straight_color(p.danger));
    EXPECT_TRUE(panel.ui.find_text("R сервер 0.0.0.0:9000 → 127.0.0.1:3000"));
    // A remote forward's listener is on the server: no warning for it.
    EXPECT_FALSE(panel.ui.find_text("не только с этого компьютера"));
    EXPECT_EQ(forward_status(panel.rows[0], p).colour, p.warning);
    EXPECT_EQ(forward_status(panel.rows[1], p).colour, p.success);
    EXPECT_EQ(forward_status(panel.rows[2], p).colour, p.danger);
    EXPECT_EQ(ports_button_caption(panel.rows), "🔀 Порты · 1");
    EXPECT_EQ(ports_button_caption({}), "🔀 Порты");

    // The second row's ✖: the rows are level with their descriptions.
    auto description = panel.ui.find_text("R сервер");
    ASSERT_TRUE(description);
    std::optional<testing::DrawnText> cross;
    for (const auto& text : panel.ui.texts())
        if (text.text == "✖" && text.max.y >= description->min.y && text.min.y <= description->max.y + 20) cross = text;
    ASSERT_TRUE(cross);
    panel.ui.click({cross->min.x + 2, cross->min.y + 2},
                   [&] { testing::in_window([&] { panel.record(); }, {700, 700}); });
    EXPECT_EQ(panel.stops, std::vector<std::uint64_t>{2});
}

TEST(ForwardsPanel, AListenerOffLoopbackIsWarnedAboutInTheFormAndItsRow) {
    Panel panel;
    const PortForward open_socks = forward(ForwardKind::Dynamic, "0.0.0.0", 1080);
    forward::ForwardStats stats;
    panel.rows = {{1, &open_socks, false, &stats, nullptr}};
    panel.form = forward(ForwardKind::Local, "192.168.1.5", 8080);
    panel.draw();
    EXPECT_TRUE(panel.ui.find_text("Прокси доступен не только с этого компьютера"));
    EXPECT_TRUE(panel.ui.find_text("Порт доступен не только с этого компьютера"));
    panel.form.bind_host = "localhost";
    panel.draw();
    EXPECT_FALSE(panel.ui.find_text("Порт доступен не только"));
}

}  // namespace
}  // namespace skelvane::ui::forwards_view

namespace skelvane::ui::forwards_view {
namespace {

TEST(PortsButton, OpensThePanelAsItsDropDown) {
    testing::HeadlessUi ui;
    PortForward form;
    std::vector<ForwardRow> rows;
    auto draw = [&] { testing::in_window([&] { ports_button({42, rows, &form, true}); }, {700, 700}); };
    ui.frames(2, draw);
    EXPECT_FALSE(ui.find_text("Нет активных пробросов"));
    auto button = ui.find_text("🔀 Порты");
    ASSERT_TRUE(button);
    ui.click({button->min.x + 2, button->min.y + 2}, draw);
    ui.frames(2, draw);
    EXPECT_TRUE(ui.find_text("Нет активных пробросов"));
    EXPECT_TRUE(ui.find_text("Тип"));
}

}  // namespace
}  // namespace skelvane::ui::forwards_view
