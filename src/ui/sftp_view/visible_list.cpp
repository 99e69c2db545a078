/*
 * Filters and sorts a directory listing for display and keeps the result until something it
 * depends on changes. get compares its inputs with those of the last build; on a difference
 * prepare fills the per-listing tables, then indices into the listing are filtered, sorted and at
 * last turned into copied entries. The tables are addressed by position in the listing, so they
 * hold for that one listing only and are dropped when it changes.
 */
#include "ui/sftp_view/visible_list.hpp"

#include <algorithm>

#include "core/text_order.hpp"
#include "sftp/listing.hpp"

namespace skelvane::ui {

bool passes_hidden_rule(const sftp::FileEntry& entry, bool show_hidden) {
    // The empty test must come before front(), which is undefined on an empty string; an entry
    // without a name is shown.
    return show_hidden || entry.name.empty() || entry.name.front() != '.';
}

namespace {

// Each item's place among the distinct values of `values` in the order of
// `cmp` (a weak order); equivalent values share a rank.
template <class T, class Cmp>
std::vector<std::uint32_t> ranks(const std::vector<T>& values, Cmp cmp) {
    // Sorts indices, then walks them and raises the rank at each change of value: for b, a, b the
    // ranks are 1, 0, 1. The sort need not be stable, since equivalent values get the same rank
    // anyway.
    std::vector<std::uint32_t> order(values.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) { return cmp(values[a], values[b]) < 0; });
    std::vector<std::uint32_t> rank(values.size());
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && cmp(values[order[i - 1]], values[order[i]]) != 0) ++next;
        rank[order[i]] = next;
    }
    return rank;
}

}  // namespace

void VisibleList::prepare(const std::vector<sftp::FileEntry>& listing, const Source& source) {
    if (prepared_.listing != source.listing) {
        prepared_ = Prepared{};
        prepared_.listing = source.listing;
    }
    if (listing.empty()) return;
    if (!source.filter.empty() && prepared_.lower_names.empty()) {
        prepared_.lower_names.reserve(listing.size());
        for (const auto& entry : listing) prepared_.lower_names.push_back(lower_full(entry.name));
    }
    // The names order every key's ties.
    if (prepared_.name_ranks.empty()) {
        std::vector<NaturalKey> keys;
        keys.reserve(listing.size());
        for (const auto& entry : listing) keys.push_back(natural_key(entry.name));
        const sftp::FileEntry* const base = listing.data();
        // The comparator finds an entry's name from the address of its key, which works because
        // ranks passes references into keys itself. Handing it copies would break the subtraction.
        prepared_.name_ranks = ranks(keys, [&](const NaturalKey& a, const NaturalKey& b) {
            // A key that is not exact stands for its name.
            return a.exact && b.exact ? natural_cmp(a, b)
                                      : natural_cmp(base[&a - keys.data()].name, base[&b - keys.data()].name);
        });
    }
    if (source.key == config::SortKey::Kind && prepared_.kind_ranks.empty()) {
        std::vector<std::string> kinds;
        kinds.reserve(listing.size());
        for (const auto& entry : listing) kinds.push_back(sftp::kind_text(entry.name));
        prepared_.kind_ranks = ranks(kinds, [](const std::string& a, const std::string& b) { return a <=> b; });
    }
}

const std::vector<sftp::FileEntry>& VisibleList::get(const std::vector<sftp::FileEntry>& listing, ListingId id,
                                                     const config::Settings& settings, const std::string& filter) {
    Source source{.listing = id,
                  .key = settings.sftp_sort,
                  .descending = settings.sftp_sort_descending,
                  .filter = filter,
                  .show_hidden = settings.show_hidden_files};
    // Before the first build built_from_ is empty and equals no source, so the first call always
    // builds.
    if (built_from_ == source) return visible_;
    prepare(listing, source);

    const std::string needle = source.filter.empty() ? std::string() : lower_full(source.filter);
    std::vector<std::size_t> order;
    order.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (!passes_hidden_rule(listing[i], source.show_hidden)) continue;
        if (!needle.empty() && prepared_.lower_names[i].find(needle) == std::string::npos) continue;
        order.push_back(i);
    }

    const sftp::FileEntry* const base = listing.data();
    // Turns an entry's address back into its index to look up its rank, so the comparator may only
    // be given elements of the listing. This is why indices are sorted and the entries copied
    // afterwards. kind_ranks is filled only when sorting by kind, so its comparator must not be
    // called for another key.
    const auto by_rank = [base](const std::vector<std::uint32_t>& rank) {
        return [&rank, base](const sftp::FileEntry& a, const sftp::FileEntry& b) -> std::weak_ordering {
            return rank[static_cast<std::size_t>(&a - base)] <=> rank[static_cast<std::size_t>(&b - base)];
        };
    };
    // Stable, so entries that compare equal keep the order of the listing.
    std::ranges::stable_sort(order, [&, names = by_rank(prepared_.name_ranks), kinds = by_rank(prepared_.kind_ranks)](
                                        std::size_t a, std::size_t b) {
        return sftp::compare_entries_by(listing[a], listing[b], source.key, source.descending, names, kinds) < 0;
    });

    visible_.clear();
    visible_.reserve(order.size());
    for (std::size_t i : order) visible_.push_back(listing[i]);
    built_from_ = std::move(source);
    return visible_;
}

}  // namespace skelvane::ui
