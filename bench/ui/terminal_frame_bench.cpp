// CPU time of one terminal view frame: a full 200 x 60 grid of coloured
// text painted (backgrounds merged, text runs, cursor), the toolkit's draw
// lists included (no GPU work).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>

#include "ui/session/terminal_view.hpp"
#include "ui/testing/headless_ui.hpp"

namespace {

using namespace skelvane;
using namespace skelvane::ui;

constexpr int kColumns = 200;
constexpr int kRows = 60;

// Words in changing foreground and background colours, every cell written.
std::string coloured_screen() {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; column += 10) {
            const int n = row * kColumns + column;
            out += "\x1b[38;5;" + std::to_string(n % 256) + ";48;5;" + std::to_string((n / 7) % 16) + "m";
            out += (n % 3 == 0) ? "\x1b[1m" : "";
            const std::string number = std::to_string(1000 + n % 9000);  // four digits
            out += "word-" + number + " ";
        }
        out += "\x1b[0m";
        if (row + 1 < kRows) out += "\r\n";
    }
    return out;
}

void terminal_view_frame(benchmark::State& state) {
    testing::HeadlessUi ui({.display_size = {2400, 1400}});
    Session session(1, config::HostProfile{}, ViewMode::Terminal, config::Settings{});
    const TermViewSettings settings{nullptr, 14.0f, false, false};
    ImVec2 window{2400, 1400};
    auto draw = [&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(window);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("terminal", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        draw_terminal(session, settings);
        const ImVec2 cell = terminal_cell_size(settings.font_size);
        window = ImVec2(2 * kTerminalPadding + cell.x * kColumns + 0.5f, 2 * kTerminalPadding + cell.y * kRows + 0.5f);
        ImGui::End();
        ImGui::PopStyleVar();
    };
    ui.frames(3, draw);  // the view takes the 200 x 60 size
    session.terminal.feed(coloured_screen());
    ui.frames(2, draw);
    for (auto _ : state) ui.frame(draw);
    state.counters["columns"] = static_cast<double>(session.terminal.columns());
    state.counters["rows"] = static_cast<double>(session.terminal.rows());
    state.counters["vertices"] = ui.draw_data().TotalVtxCount;
}

BENCHMARK(terminal_view_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
