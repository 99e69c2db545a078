#pragma once
// The entries the list and the tiles show: the listing filtered by the
// hidden-file rule and the filter text, then sorted. Kept between frames and
// built again only when the listing, the sort key, its direction, the filter
// or the hidden-file rule changes; each name's lower-case forms (for the
// filter, the name order and the kind order) are made once per listing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/text_order.hpp"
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
    // Made when first needed for this listing; empty otherwise.
    struct Prepared {
        ListingId listing;
        std::vector<std::string> lower_names;
        std::vector<NaturalKey> name_keys;
        std::vector<std::string> kinds;
    };

    void prepare(const std::vector<sftp::FileEntry>& listing, const Source& source);

    std::optional<Source> built_from_;
    std::vector<sftp::FileEntry> visible_;
    Prepared prepared_;
};

}  // namespace skelvane::ui
