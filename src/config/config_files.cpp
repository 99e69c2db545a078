#include "config/config_files.hpp"

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/files.hpp"

namespace skelvane::config {
namespace {

namespace fs = std::filesystem;

// Far beyond any real file; a larger one is reported as unreadable rather
// than read into memory.
constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

// The whole file as UTF-8 text.
std::expected<std::string, platform::ReadError> read_text(const fs::path& path) {
    auto text = platform::read_file(path, kMaxFileSize);
    if (text && !is_valid_utf8(*text))
        return std::unexpected(
            platform::ReadError{platform::ReadError::Kind::Failed, "stream did not contain valid UTF-8"});
    return text;
}

// Keeps a copy of a damaged file beside it and says where, or why not.
std::string back_up(const fs::path& path) {
    fs::path backup = path;
    backup += ".broken";
    std::error_code ec;
    fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
    if (ec) return i18n::tr("не удалось сохранить копию: {err}", {{"err", ec.message()}});
    return i18n::tr("копия сохранена в {path}", {{"path", backup.string()}});
}

// The record of one file: none when the file is missing, unreadable or
// damaged, with a message for the last two.
template <class Record>
Loaded<std::optional<Record>> load_record(const fs::path& path, Result<Record> (*parse)(std::string_view)) {
    auto text = read_text(path);
    if (!text) {
        if (text.error().kind == platform::ReadError::Kind::Missing) return {std::nullopt, std::nullopt};
        return {std::nullopt,
                i18n::tr("Не удалось прочитать {path}: {e}", {{"path", path.string()}, {"e", text.error().text}})};
    }
    auto record = parse(*text);
    if (record) return {std::move(*record), std::nullopt};
    std::string note = back_up(path);
    return {std::nullopt, i18n::tr("Файл {path} повреждён ({e}); {backup_note}",
                                   {{"path", path.string()}, {"e", record.error().render()}, {"backup_note", note}})};
}

Status save_text(const fs::path& path, Result<std::string> text) {
    if (!text) return std::unexpected(std::move(text.error()).context(i18n::tr("ошибка сериализации")));
    return platform::write_atomic(path, *text);
}

}  // namespace

Loaded<std::vector<HostProfile>> load_hosts(const fs::path& folder) {
    auto loaded = load_record(folder / HOSTS_FILE, parse_hosts);
    std::vector<HostProfile> hosts;
    if (loaded.value) hosts = std::move(loaded.value->hosts);
    return {std::move(hosts), std::move(loaded.message)};
}

Loaded<Settings> load_settings(const fs::path& folder) {
    auto loaded = load_record(folder / SETTINGS_FILE, parse_settings);
    return {sanitize_settings(loaded.value.value_or(Settings{})), std::move(loaded.message)};
}

Loaded<std::vector<Snippet>> load_snippets(const fs::path& folder) {
    fs::path path = folder / SNIPPETS_FILE;
    // Any failure of the existence test counts as "no file yet".
    std::error_code ec;
    if (!fs::exists(path, ec)) return {default_snippets(), std::nullopt};
    auto loaded = load_record(path, parse_snippets);
    std::vector<Snippet> snippets;
    if (loaded.value) snippets = std::move(loaded.value->snippets);
    return {std::move(snippets), std::move(loaded.message)};
}

Status save_hosts(const fs::path& folder, std::span<const HostProfile> hosts) {
    return save_text(folder / HOSTS_FILE, serialize_hosts(HostsFile{{hosts.begin(), hosts.end()}}));
}

Status save_settings(const fs::path& folder, const Settings& settings) {
    return save_text(folder / SETTINGS_FILE, serialize_settings(settings));
}

Status save_snippets(const fs::path& folder, std::span<const Snippet> snippets) {
    return save_text(folder / SNIPPETS_FILE, serialize_snippets(SnippetsFile{{snippets.begin(), snippets.end()}}));
}

}  // namespace skelvane::config
