/*
 * Builds shell command lines as plain strings and picks the useful part out of their output;
 * nothing is run here. The archive table decides both whether a name can be extracted and with
 * which tool.
 */
#include "sftp/helper_commands.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/remote_path.hpp"
#include "core/shell_quote.hpp"
#include "core/text_order.hpp"
#include "i18n/i18n.hpp"
#include "sftp/paths.hpp"

namespace skelvane::sftp {
namespace {

// No suffix is the ending of another, so the order of the rows doesn't matter: "a.tar.gz" doesn't
// end in ".tar".
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kArchiveTools{{
    {".tar.gz", "tar -xzf"},
    {".tgz", "tar -xzf"},
    {".tar.bz2", "tar -xjf"},
    {".tbz2", "tar -xjf"},
    {".tar.xz", "tar -xJf"},
    {".txz", "tar -xJf"},
    {".tar", "tar -xf"},
    {".zip", "unzip -o"},
}};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string_view> archive_extract_command(std::string_view name) {
    // Lower-cased only for the comparison, so "A.TGZ" finds "tar -xzf". The returned view points
    // into the constant table and stays valid.
    const std::string lower = lower_full(name);
    for (const auto& [suffix, tool] : kArchiveTools)
        if (lower.ends_with(suffix)) return tool;
    return std::nullopt;
}

std::string folder_size_command(std::string_view path) { return "du -sh -- " + shell_quote_path(path); }

// With redirection the tool never sees the name, so a leading "-" has no effect.
std::string sha256_command(std::string_view path) { return "sha256sum < " + shell_quote_path(path); }

// The archive is named by a path, so a name with ':' cannot pass for tar's
// host:file either; the member follows "--" to keep its name in the archive.
std::string compress_command(std::string_view path) {
    const std::string name(remote_file_name(path));
    // For /srv/site this enters /srv and packs site into site.tar.gz. The "&&" keeps tar from
    // running in the wrong folder when cd fails.
    return "cd " + shell_quote_path(remote_parent(path)) + " && tar -czf " + shell_quote_path(name + ".tar.gz") +
           " -- " + shell_quote(name);
}

std::optional<std::string> extract_command(std::string_view path) {
    const std::string_view name = remote_file_name(path);
    const auto tool = archive_extract_command(name);
    if (!tool) return std::nullopt;
    return "cd " + shell_quote_path(remote_parent(path)) + " && " + std::string(*tool) + " " + shell_quote_path(name);
}

Result<std::string> command_result(CommandOutput form, std::string_view output) {
    if (form == CommandOutput::Text) return std::string(output);
    // Without white space the whole output is the field; with leading white space the field is
    // empty and is refused below. "4.0K\t/srv" gives "4.0K".
    const std::string_view field = output.substr(0, std::ranges::find_if(output, is_white) - output.begin());
    const bool hex = std::ranges::all_of(field, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    // all_of is true for an empty field, so emptiness needs its own test.
    if (field.empty() || (form == CommandOutput::Sha256 && (field.size() != 64 || !hex)))
        return fail(i18n::tr("неожиданный вывод команды: {output}", {{"output", std::string(output)}}));
    return std::string(field);
}

}  // namespace skelvane::sftp
