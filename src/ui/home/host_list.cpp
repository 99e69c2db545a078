/*
 * Turns the stored hosts into sorted, filtered groups of positions and works out the card grid.
 * HostListCache works in two stages: reindex does the costly lower-casing and sorting when the
 * list changes, and refilter picks the matching cards when the query or the index changes.
 * Positions refer to the span passed in, so a view is meaningful only with the list it was built
 * from. The free functions apply the same order and search rules to single values without a cache.
 */
#include "ui/home/host_list.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "config/labels.hpp"
#include "core/text.hpp"
#include "core/text_order.hpp"

namespace skelvane::ui::home {
namespace {

constexpr float CARD_MIN_WIDTH = 320.0f;
// Has to equal the gap the card row draws, or a full row would not fit the width computed here.
constexpr float CARD_GAP = 14.0f;
// The list's own margin inside the available width.
constexpr float LIST_INSET = 4.0f;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The search rule on lower-cased texts.
bool matches_lowered(std::string_view query, std::string_view label, std::string_view address) {
    return query.empty() || contains(label, query) || contains(address, query);
}

// Named groups first, then by lower-cased bytes; `lowered` are the forms.
bool group_less(std::string_view a, std::string_view lowered_a, std::string_view b, std::string_view lowered_b) {
    // True only when a is named and b is not. Two unnamed groups compare false both ways, as a
    // strict ordering requires.
    if (a.empty() || b.empty()) return !a.empty() && b.empty();
    return lowered_a < lowered_b;
}

}  // namespace

bool group_name_less(std::string_view a, std::string_view b) {
    // An unnamed side decides the order without the texts, so nothing is lower-cased.
    if (a.empty() || b.empty()) return group_less(a, {}, b, {});
    return group_less(a, lower_full(a), b, lower_full(b));
}

bool host_label_less(const config::HostProfile& a, const config::HostProfile& b) {
    return lower_full(config::host_label(a)) < lower_full(config::host_label(b));
}

bool host_matches(std::string_view query, const config::HostProfile& host) {
    if (query.empty()) return true;
    return matches_lowered(query, lower_full(config::host_label(host)), lower_full(config::address_label(host)));
}

std::size_t group_count(std::span<const config::HostProfile> hosts) {
    // The views point into the hosts' own texts, which outlive this local set, so no name is
    // copied.
    std::unordered_set<std::string_view> names;
    for (const config::HostProfile& host : hosts) {
        std::string_view name = trim_white_space(host.group);
        if (!name.empty()) names.insert(name);
    }
    return names.size();
}

HostListView build_host_list(std::span<const config::HostProfile> hosts, std::string_view query) {
    HostListCache cache;
    // Returned by value: the view is copied out before the local cache is destroyed. The revision
    // is arbitrary, since a new cache indexes on its first call.
    return cache.view(hosts, 0, query);
}

// The reference is to the cache's own view, which a later call with another list or query rewrites
// in place.
const HostListView& HostListCache::view(std::span<const config::HostProfile> hosts, std::uint64_t revision,
                                        std::string_view query) {
    if (!indexed_ || revision != revision_ || hosts.size() != host_count_) {
        reindex(hosts);
        indexed_ = true;
        revision_ = revision;
        host_count_ = hosts.size();
        // The old view holds positions in the previous list, so it must be rebuilt even if the
        // query is the same.
        filtered_ = false;
    }
    // Compared as typed, so an unchanged query is not lower-cased again each frame.
    if (!filtered_ || query != query_) {
        query_ = std::string(query);
        lowered_query_ = lower_full(query);
        refilter();
        filtered_ = true;
    }
    return view_;
}

void HostListCache::reindex(std::span<const config::HostProfile> hosts) {
    hosts_.clear();
    hosts_.reserve(hosts.size());
    all_groups_.clear();

    // The distinct trimmed groups in order of first appearance, each with
    // its hosts in stored order.
    std::unordered_map<std::string_view, std::size_t> group_of;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const config::HostProfile& host = hosts[i];
        hosts_.push_back({lower_full(config::host_label(host)), lower_full(config::address_label(host))});
        const std::string_view name = trim_white_space(host.group);
        // The proposed value is the index the group will get if it is new; for a known name the
        // map keeps the earlier index.
        auto [at, added] = group_of.try_emplace(name, all_groups_.size());
        if (added) all_groups_.push_back({std::string(name), {}});
        all_groups_[at->second].hosts.push_back(i);
    }
    group_count_ = all_groups_.size();
    // The hosts without a group form an entry in all_groups_ but do not count as a group.
    if (group_of.contains(std::string_view())) --group_count_;

    // A stable sort of the distinct texts keeps byte-equal texts merged where
    // the first of them stood, as sorting every host's text would.
    std::vector<std::string> lowered;
    lowered.reserve(all_groups_.size());
    for (const HostGroup& group : all_groups_) lowered.push_back(lower_full(group.name));
    // Positions are sorted instead of the groups, so `lowered` stays aligned while comparing.
    // "Web", "db", "web" come out as "db", "Web", "web".
    std::vector<std::size_t> order(all_groups_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return group_less(all_groups_[a].name, lowered[a], all_groups_[b].name, lowered[b]);
    });
    std::vector<HostGroup> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(std::move(all_groups_[i]));
    all_groups_ = std::move(sorted);

    // Hosts with equal lower-cased labels keep their stored order.
    for (HostGroup& group : all_groups_)
        std::ranges::stable_sort(group.hosts,
                                 [&](std::size_t a, std::size_t b) { return hosts_[a].label < hosts_[b].label; });
}

void HostListCache::refilter() {
    view_.groups.clear();
    // The total for the whole list; the search does not reduce it.
    view_.group_count = group_count_;
    for (const HostGroup& group : all_groups_) {
        HostGroup shown{group.name, {}};
        for (std::size_t i : group.hosts) {
            if (matches_lowered(lowered_query_, hosts_[i].label, hosts_[i].address)) shown.hosts.push_back(i);
        }
        if (!shown.hosts.empty()) view_.groups.push_back(std::move(shown));
    }
}

// N cards need N widths and N - 1 gaps, so one gap is added before dividing. For 1000 points, w is
// 996, 1010 / 334 gives 3 columns, and each card is (996 - 28) / 3, about 322.7 wide. For 300
// points the single card is 296, below the usual minimum.
CardColumns card_columns(float available_width) {
    const float w = available_width - LIST_INSET;
    const float fit = std::floor((w + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP));
    const std::size_t columns = fit >= 1.0f ? static_cast<std::size_t>(fit) : 1;
    const float width = (w - CARD_GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    // An area narrower than the inset would give a negative width.
    return {columns, std::max(0.0f, width)};
}

}  // namespace skelvane::ui::home
