#pragma once
// The entries the list and the tiles show: the listing filtered by the
// hidden-file rule and the filter text, then sorted. Kept between frames and
// built again only when the listing, the sort key, its direction, the filter
// or the hidden-file rule changes. Per listing, each name's lower-case form
// (for the filter) and its places in the name order and in the kind order
// are found once, so that a sort compares numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "sftp/file_entry.hpp"

namespace skelvane::ui {

// The hidden-file rule: a name that begins with '.' shows only when asked.
bool passes_hidden_rule(const sftp::FileEntry& entry, bool show_hidden);

// Which listing `entries` holds: its number (FilesViewState counts them),
// and where and how long the list is, so that a listing put in place
// without a new number is noticed too.
struct ListingId {
    std::uint64_t generation = 0;
    const sftp::FileEntry* data = nullptr;
    std::size_t size = 0;
    bool operator==(const ListingId&) const = default;
};

class VisibleList {
public:
    // The visible entries of `listing`, built when anything they depend on
    // changed since the last call. Valid until the next call.
    const std::vector<sftp::FileEntry>& get(const std::vector<sftp::FileEntry>& listing, ListingId id,
                                            const config::Settings& settings, const std::string& filter);

private:
    struct Source {
        ListingId listing;
        config::SortKey key = config::SortKey::Name;
        bool descending = false;
        std::string filter;
        bool show_hidden = false;
        bool operator==(const Source&) const = default;
    };
    // Made when first needed for this listing; empty otherwise. A rank is
    // an entry's place among the listing's distinct names (natural order) or
    // kind texts (byte order): equal ones share it.
    struct Prepared {
        ListingId listing;
        std::vector<std::string> lower_names;
        std::vector<std::uint32_t> name_ranks;
        std::vector<std::uint32_t> kind_ranks;
    };

    void prepare(const std::vector<sftp::FileEntry>& listing, const Source& source);

    std::optional<Source> built_from_;
    std::vector<sftp::FileEntry> visible_;
    Prepared prepared_;
};

}  // namespace skelvane::ui
