#include "ui/sftp_view/visible_list.hpp"

#include <algorithm>

#include "sftp/listing.hpp"

namespace skelvane::ui {

bool passes_hidden_rule(const sftp::FileEntry& entry, bool show_hidden) {
    return show_hidden || entry.name.empty() || entry.name.front() != '.';
}

void VisibleList::prepare(const std::vector<sftp::FileEntry>& listing, const Source& source) {
    if (prepared_.listing != source.listing) {
        prepared_ = Prepared{};
        prepared_.listing = source.listing;
    }
    const auto fill = [&](auto& forms, auto make) {
        if (!forms.empty() || listing.empty()) return;
        forms.reserve(listing.size());
        for (const auto& entry : listing) forms.push_back(make(entry.name));
    };
    if (!source.filter.empty()) fill(prepared_.lower_names, [](const std::string& name) { return lower_full(name); });
    // The names order every key's ties.
    fill(prepared_.name_keys, [](const std::string& name) { return natural_key(name); });
    if (source.key == config::SortKey::Kind) fill(prepared_.kinds, [](const std::string& name) { return sftp::kind_text(name); });
}

const std::vector<sftp::FileEntry>& VisibleList::get(const std::vector<sftp::FileEntry>& listing, ListingId id,
                                                     const config::Settings& settings, const std::string& filter) {
    Source source{.listing = id,
                  .key = settings.sftp_sort,
                  .descending = settings.sftp_sort_descending,
                  .filter = filter,
                  .show_hidden = settings.show_hidden_files};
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
    const auto index = [base](const sftp::FileEntry& entry) { return static_cast<std::size_t>(&entry - base); };
    const auto names = [&](const sftp::FileEntry& a, const sftp::FileEntry& b) {
        const NaturalKey& ka = prepared_.name_keys[index(a)];
        const NaturalKey& kb = prepared_.name_keys[index(b)];
        return ka.exact && kb.exact ? natural_cmp(ka, kb) : natural_cmp(a.name, b.name);
    };
    const auto kind = [&](const sftp::FileEntry& entry) -> const std::string& { return prepared_.kinds[index(entry)]; };
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return sftp::compare_entries_by(listing[a], listing[b], source.key, source.descending, names, kind) < 0;
    });

    visible_.clear();
    visible_.reserve(order.size());
    for (std::size_t i : order) visible_.push_back(listing[i]);
    built_from_ = std::move(source);
    return visible_;
}

}  // namespace skelvane::ui
