#include "ui/palette/palette_entries.hpp"

#include <algorithm>
#include <utility>

#include "config/labels.hpp"
#include "core/fuzzy_score.hpp"
#include "i18n/i18n.hpp"
#include "style/themes.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

namespace pa = palette_action;
using i18n::tr;

struct ViewEntry {
    ViewMode view;
    const char* open_label;  // "Открыть: …"
    const char* host_label;  // "…: {name}" for a saved host
    std::string_view icon;
};
constexpr ViewEntry VIEWS[] = {
    {ViewMode::Terminal, "Открыть: Терминал", "Подключиться: {name}", "⌨"},
    {ViewMode::Files, "Открыть: Файлы", "Файлы: {name}", "📁"},
    {ViewMode::Monitor, "Открыть: Монитор", "Монитор: {name}", "📊"},
};

void add_session_entries(const PaletteSources& sources, std::vector<PaletteEntry>& out) {
    const Session& session = *sources.active;
    const std::string label = config::host_label(session.profile);
    const std::string address = config::address_label(session.profile);
    for (const ViewEntry& view : VIEWS) {
        if (view.view == session.view || (view.view == ViewMode::Files && !sources.files_view)) continue;
        out.push_back({tr(view.open_label), label, pa::OpenView{view.view}, view.icon});
    }
    if (session.connected()) {
        if (session.view == ViewMode::Terminal) {
            out.push_back({tr("Поиск в терминале"), "Cmd+F", pa::TerminalSearch{}, "🔎"});
            for (const config::Snippet& snippet : sources.snippets)
                out.push_back({tr("Выполнить: {name}", {{"name", snippet.name}}), one_line(snippet.command),
                               pa::RunSnippet{snippet.id}, "⚡"});
        }
        out.push_back({tr("Отключиться"), address, pa::Disconnect{}, "✖"});
    } else if (!session.connecting()) {
        out.push_back({tr("Переподключиться"), address, pa::Reconnect{}, "↻"});
    }
    out.push_back({tr("Переместить в новое окно"), label, pa::MoveToNewWindow{}, "↗"});
}

}  // namespace

std::vector<PaletteEntry> build_palette_entries(const PaletteSources& sources) {
    std::vector<PaletteEntry> out;
    if (sources.active) add_session_entries(sources, out);
    for (const config::HostProfile& host : sources.hosts) {
        const std::string name = config::host_label(host);
        const std::string address = config::address_label(host);
        for (const ViewEntry& view : VIEWS) {
            if (view.view == ViewMode::Files && !sources.files_view) continue;
            const std::string_view icon = view.view == ViewMode::Terminal ? "▶" : view.icon;
            out.push_back({tr(view.host_label, {{"name", name}}), address, pa::ConnectHost{host.id, view.view}, icon});
        }
    }
    out.push_back({tr("Все серверы"), tr("Главный экран"), pa::ShowHome{}, "🖧"});
    out.push_back({tr("Новый сервер"), tr("Добавить в список"), pa::NewServer{}, "+"});
    out.push_back({tr("Новое окно"), "Ctrl+Shift+N", pa::OpenNewWindow{}, "🖥"});
    out.push_back({tr("Сниппеты: управление"), tr("Добавить и изменить команды"), pa::ManageSnippets{}, "⚡"});
    out.push_back({tr("Настройки"), tr("Темы, шрифты, редактор"), pa::OpenSettings{}, "⚙"});
    for (const style::Theme& theme : style::all_themes())
        out.push_back({tr("Тема: {name}", {{"name", std::string(theme.name)}}), tr("Сменить оформление"),
                       pa::SetTheme{theme.name}, "✨"});
    return out;
}

std::optional<ScoredEntry> filter_palette_entries(PaletteEntry entry, std::string_view query) {
    const auto score = fuzzy_score(query, entry.label + " " + entry.detail);
    if (!score) return std::nullopt;
    return ScoredEntry{std::move(entry), *score};
}

void sort_by_score(std::vector<ScoredEntry>& entries) {
    std::ranges::stable_sort(entries, std::ranges::greater{}, &ScoredEntry::score);
}

std::vector<ScoredEntry> rank_palette_entries(std::vector<PaletteEntry> entries, std::string_view query) {
    std::vector<ScoredEntry> ranked;
    for (PaletteEntry& entry : entries)
        if (auto scored = filter_palette_entries(std::move(entry), query)) ranked.push_back(std::move(*scored));
    sort_by_score(ranked);
    if (ranked.size() > PALETTE_ROWS) ranked.resize(PALETTE_ROWS);
    return ranked;
}

}  // namespace skelvane::ui
