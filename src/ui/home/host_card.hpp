#pragma once
// A host card of the home screen: the avatar, the host's name and address,
// its sign-in method and the buttons that act on it. A card changes
// nothing: a pressed button reports what was asked, and the screen carries
// out the frame's one request after the whole list is drawn.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "config/hosts.hpp"
#include "core/uuid.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui::home {

enum class HostCardAction : std::uint8_t { Connect = 0, OpenFiles = 1, Edit = 2, Duplicate = 3, Delete = 4 };

struct CardRequest {
    HostCardAction action = HostCardAction::Connect;
    Uuid host;
    bool operator==(const CardRequest&) const = default;
};

// One row of cards, `card_width` points each with 14 between them. A card
// that reports replaces `pending`; the last one drawn wins.
void show_card_row(std::span<const config::HostProfile* const> hosts, float card_width, const UiPalette& p,
                   std::optional<CardRequest>& pending);

// The 42-point disc with the label's colours and initials.
void draw_host_avatar(std::string_view label);

}  // namespace skelvane::ui::home
