/*
 * Turns the raw records of a remote folder into sorted entries and supplies the ordering for them.
 * list_dir reads all names first, drops unusable ones, then asks about the target of each link and
 * sorts by name; sort_file_entries can reorder the result by another key.
 */
#include "sftp/listing.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/text_order.hpp"
#include "i18n/error_context.hpp"
#include "i18n/i18n.hpp"
#include "sftp/client.hpp"
#include "sftp/paths.hpp"

namespace skelvane::sftp {

asio::awaitable<Result<std::vector<FileEntry>>> list_dir(std::shared_ptr<SftpClient> client, std::string dir,
                                                         std::function<Status()> check) {
    // Tells a failure of check from a failed read, so that a cancel is passed on without the
    // reading context.
    bool stopped = false;
    std::function<Status()> checked;
    // Wrapped only when given: a wrapper around an empty function would throw when called.
    if (check) {
        checked = [&]() -> Status {
            auto ok = check();
            stopped = !ok;
            return ok;
        };
    }
    auto records = co_await client->read_dir(dir, std::move(checked));
    if (stopped) co_return std::unexpected(std::move(records.error()));
    if (!records)
        co_return std::unexpected(
            std::move(records.error()).context(i18n::tr("чтение {dir}", {{"dir", quoted_name(dir)}})));
    std::vector<FileEntry> entries;
    entries.reserve(records->size());
    for (auto& record : *records) {
        const auto& name = record.name;
        // "." and ".." would lead a tree walk in circles or upwards, an empty name would mean the
        // folder itself, and a slash would reach outside its direct children.
        if (name == "." || name == ".." || name.empty() || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos)
            continue;
        FileEntry entry;
        // The path must be built before the next line, because name refers to the string that is
        // moved from there.
        entry.path = join_remote_path(dir, name);
        entry.name = std::move(record.name);
        entry.mtime = record.attrs.mtime;
        entry.permissions = record.attrs.permissions;
        entry.size = record.attrs.size.value_or(0);
        entry.is_dir = mode_is_dir(entry.permissions);
        entry.is_symlink = mode_is_symlink(entry.permissions);
        entries.push_back(std::move(entry));
    }
    // The folder handle is closed by now; links are looked through one by one.
    for (auto& entry : entries) {
        if (!entry.is_symlink) continue;
        // STAT follows the link. A failure, as for a dangling link, leaves is_dir false and
        // doesn't fail the listing; size and mode remain those of the link.
        if (auto target = co_await client->stat(entry.path)) entry.is_dir = mode_is_dir(target->permissions);
    }
    sort_file_entries(entries, config::SortKey::Name, false);
    co_return entries;
}

std::string kind_text(std::string_view name) {
    auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not a kind: ".bashrc" and "README" give an empty text,
    // "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return lower_full(name.substr(dot + 1));
}

std::weak_ordering compare_file_entries(const FileEntry& a, const FileEntry& b, config::SortKey key, bool descending) {
    return compare_entries_by(
        a, b, key, descending, [](const FileEntry& x, const FileEntry& y) { return natural_cmp(x.name, y.name); },
        [](const FileEntry& x, const FileEntry& y) { return kind_text(x.name) <=> kind_text(y.name); });
}

void sort_file_entries(std::vector<FileEntry>& entries, config::SortKey key, bool descending) {
    // The direction is handled within the comparison instead of by reversing the result, so
    // entries that compare equal keep their earlier order either way.
    std::ranges::stable_sort(entries, [&](const FileEntry& a, const FileEntry& b) {
        return compare_file_entries(a, b, key, descending) < 0;
    });
}

}  // namespace skelvane::sftp
