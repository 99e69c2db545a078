#pragma once
// The home screen's host list as the user sees it: hosts grouped by their
// trimmed group text, groups and cards in the order of their lower-cased
// texts, narrowed by the search. No drawing here.
//
// Regrouping and lower-casing a thousand hosts every frame would cost more
// than the frame, so HostListCache keeps the work of one host-list revision
// (lower-cased labels, the sorted groups and their sorted cards) and the
// cards shown for one query.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/hosts.hpp"

namespace skelvane::ui::home {

// Texts already trimmed: a named group before the unnamed one, then the
// full lower-case forms byte by byte (a proper prefix first).
bool group_name_less(std::string_view a, std::string_view b);
// The full lower-case forms of the host labels, byte by byte.
bool host_label_less(const config::HostProfile& a, const config::HostProfile& b);

// `query` is the lower-cased search text. Whether the lower-cased host label
// or address label holds it; an empty query matches every host. The group is
// not searched.
bool host_matches(std::string_view query, const config::HostProfile& host);

// Distinct non-empty trimmed group texts, compared byte for byte.
std::size_t group_count(std::span<const config::HostProfile> hosts);

struct HostGroup {
    // Trimmed; empty for the hosts without a group.
    std::string name;
    // Positions in the host list, in card order.
    std::vector<std::size_t> hosts;
};

// The groups that have a card to show, in display order.
struct HostListView {
    std::vector<HostGroup> groups;
    std::size_t group_count = 0;
    bool empty() const { return groups.empty(); }
};

// Built from scratch; `query` as typed (lower-cased here).
HostListView build_host_list(std::span<const config::HostProfile> hosts, std::string_view query);

class HostListCache {
public:
    // The view of `hosts` for the query as typed. `revision` must change
    // whenever the list does; the count of hosts is checked as well.
    const HostListView& view(std::span<const config::HostProfile> hosts, std::uint64_t revision,
                             std::string_view query);

private:
    struct IndexedHost {
        std::string label;    // lower-cased
        std::string address;  // lower-cased
    };
    void reindex(std::span<const config::HostProfile> hosts);
    void refilter();

    bool indexed_ = false;
    std::uint64_t revision_ = 0;
    std::size_t host_count_ = 0;
    std::vector<IndexedHost> hosts_;
    // Every group with all its hosts.
    std::vector<HostGroup> all_groups_;
    std::size_t group_count_ = 0;
    bool filtered_ = false;
    std::string query_;  // as typed
    std::string lowered_query_;
    HostListView view_;
};

// How many cards fit side by side in `available_width` points: cards of at
// least 320 with gaps of 14, at least one; and the width of each.
struct CardColumns {
    std::size_t columns = 1;
    float card_width = 0.0f;
    bool operator==(const CardColumns&) const = default;
};
CardColumns card_columns(float available_width);

}  // namespace skelvane::ui::home
