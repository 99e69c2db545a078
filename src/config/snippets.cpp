#include "config/snippets.hpp"

#include <concepts>

#include "config/toml_record.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::config {

template <class Visit, class Self>
requires std::same_as<std::remove_const_t<Self>, Snippet>
void visit_fields(Visit& visit, Self& snippet) {
    visit("id", snippet.id);
    visit("name", snippet.name);
    visit("command", snippet.command);
    visit("run", snippet.run);
}

template <class Visit, class Self>
requires std::same_as<std::remove_const_t<Self>, SnippetsFile>
void visit_fields(Visit& visit, Self& file) { visit("snippets", file.snippets); }

std::vector<Snippet> default_snippets() {
    struct BuiltIn {
        std::string_view name;
        std::string_view command;
    };
    static constexpr BuiltIn built_in[] = {
        {"Место на дисках", "df -h"},
        {"Память", "free -h"},
        {"Самые тяжёлые процессы", "ps aux --sort=-%cpu | head -15"},
        {"Docker: контейнеры", "docker ps --format 'table {{.Names}}\t{{.Status}}\t{{.Ports}}'"},
        {"Системный журнал", "journalctl -n 100 --no-pager"},
        {"Открытые порты", "ss -tulpn"},
        {"Кто в системе", "w"},
    };
    std::vector<Snippet> snippets;
    for (const BuiltIn& b : built_in) {
        Snippet snippet;
        snippet.name = i18n::tr(b.name);
        snippet.command = b.command;
        snippets.push_back(std::move(snippet));
    }
    return snippets;
}

Result<SnippetsFile> parse_snippets(std::string_view toml_text) { return read_record<SnippetsFile>(toml_text); }

Result<std::string> serialize_snippets(const SnippetsFile& file) { return write_record(file); }

}  // namespace skelvane::config
