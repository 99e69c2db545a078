#pragma once
// Remote folder listings as FileEntry records, and the one order of entries:
// folders first, then the sort key, then the natural order of names.
#include <asio/awaitable.hpp>

#include <compare>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"
#include "core/error.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::sftp {

class SftpClient;

// The folder's entries without "." and "..", sorted by name ascending. A
// symbolic link is stat-ed to learn whether it leads to a folder; its own
// attributes stay. Names that are empty or hold "/" or NUL are dropped: no
// such name can be a real entry, and each would name some other path.
// Failure: "чтение {dir}: " and the cause. `check` as for
// SftpClient::read_dir; its failure is returned as it is.
asio::awaitable<Result<std::vector<FileEntry>>> list_dir(std::shared_ptr<SftpClient> client, std::string dir,
                                                         std::function<Status()> check = {});

// The text after the name's last ".", in lower case; empty without a "." or
// when the only "." comes first (.bashrc).
std::string kind_text(std::string_view name);

// Folders first; then the key, reversed when descending; then the names in
// natural order, ascending. `names` (natural_cmp of two entries' names) and
// `kinds` (of their kind_text) may answer from forms prepared once.
template <class NameOrder, class KindOrder>
std::weak_ordering compare_entries_by(const FileEntry& a, const FileEntry& b, config::SortKey key, bool descending,
                                      const NameOrder& names, const KindOrder& kinds) {
    if (a.is_dir != b.is_dir) return a.is_dir ? std::weak_ordering::less : std::weak_ordering::greater;
    std::weak_ordering by_key = std::weak_ordering::equivalent;
    switch (key) {
        case config::SortKey::Name: by_key = names(a, b); break;
        case config::SortKey::Size: by_key = a.size <=> b.size; break;
        case config::SortKey::Modified: by_key = a.mtime <=> b.mtime; break;
        case config::SortKey::Kind: by_key = kinds(a, b); break;
        case config::SortKey::Permissions:
            by_key = (a.permissions.value_or(0) & 0xFFF) <=> (b.permissions.value_or(0) & 0xFFF);
            break;
    }
    if (descending) by_key = 0 <=> by_key;
    if (by_key != 0) return by_key;
    return names(a, b);
}

std::weak_ordering compare_file_entries(const FileEntry& a, const FileEntry& b, config::SortKey key, bool descending);
// Stable.
void sort_file_entries(std::vector<FileEntry>& entries, config::SortKey key, bool descending);

}  // namespace skelvane::sftp
