// Output may arrive cut anywhere: the screen after feeding bytes whole must be
// the screen after feeding them in any pieces. Random streams are made of the
// fragments that drive the input filter through its states (an escape cut
// short by another, CAN and SUB, UTF-8 cut anywhere, long parameter lists,
// marks after the last column), then fed whole and cut four ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "terminal/screen_text.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::terminal {
namespace {

using testing::row_text;
using testing::snapshot;
using testing::Snapshot;

constexpr std::size_t kColumns = 20, kRows = 6, kHistory = 20;

// Cuts: every 1, 3 or 7 bytes, or at random (0).
constexpr std::size_t kCuts[] = {1, 3, 7, 0};

Snapshot fed_in_pieces(const std::string& bytes, std::size_t cut, std::mt19937& rng) {
    Terminal t(kColumns, kRows, kHistory);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = cut ? cut : 1 + rng() % 16;
        feed_terminal(t, std::string_view(bytes).substr(i, n));
        i += n;
    }
    return snapshot(t);
}

Snapshot fed_whole(const std::string& bytes) {
    Terminal t(kColumns, kRows, kHistory);
    feed_terminal(t, bytes);
    return snapshot(t);
}

// The first cut that gives another screen than the whole, or nothing.
std::optional<std::size_t> differing_cut(const std::string& bytes, std::uint32_t seed) {
    const Snapshot whole = fed_whole(bytes);
    std::mt19937 rng(seed);
    for (std::size_t cut : kCuts)
        if (!(fed_in_pieces(bytes, cut, rng) == whole)) return cut;
    return std::nullopt;
}

std::string escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
}

// Drops pieces while the difference stays, so that a failure shows a short
// input.
std::vector<std::string> shrunk(std::vector<std::string> pieces, std::uint32_t seed) {
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            auto fewer = pieces;
            fewer.erase(fewer.begin() + static_cast<long>(i));
            if (differing_cut(joined(fewer), seed)) {
                pieces = std::move(fewer);
                dropped = true;
                --i;
            }
        }
    }
    return pieces;
}

TEST(SplitReads, AnEscapeCutShortByAnotherNeverReachesLibvterm) {
    struct Case {
        std::string input;
        std::vector<std::string> rows;
        GridPoint cursor;
    };
    const Case cases[] = {
        // Colour cut mid-sequence, then a prompt with symbols.
        {"\x1b[31mred\x1b[3\x1b[0m\xe2\x9d\xaf prompt \xce\xbb", {"red\xe2\x9d\xaf prompt \xce\xbb"}, {0, 13}},
        // A lone ESC before a text interface draws its box.
        {"A\x1b\x1b[H\x1b[2J\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\x1b[2;1H\xe2\x94\x82x\xe2\x94\x82",
         {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", "\xe2\x94\x82x\xe2\x94\x82"},
         {1, 3}},
        // A character set designation and a device control string cut short.
        {"\x1b(\x1b[1mB\xc3\xa9", {"B\xc3\xa9"}, {0, 2}},
        {"\x1bP1\x1b[1m\xc3\xa9x", {"\xc3\xa9x"}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.input));
        Terminal t(20, 3, 10);
        feed_terminal(t, c.input);
        for (std::size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(row_text(t, static_cast<int>(row)), c.rows[row]);
        EXPECT_EQ(t.cursor().position, c.cursor);
        EXPECT_EQ(differing_cut(c.input, 1), std::nullopt);
    }
}

// Fragments weighted towards what starts, continues, cuts and ends sequences.
std::string fragment(std::mt19937& rng) {
    static const std::vector<std::string> kFragments = {
        "\x1b", "\x1b[", "\x1b[?", "\x1b]", "\x1bP", "\x1b(", "\x1b#", "\x1b\\", "\x07", "\x18", "\x1a", std::string(1, '\0'),
        "\x7f", "\r", "\n", "\b", "\t", ";", ":", "0", "1", "2", "3", "5", "8", "9", "38", "48", "58", "m", "h", "l",
        "H", "J", "K", "@", "P", "X", "b", "r", "q", "t", "n", "c", "$", "!", " ", "\"", "0;title", "2;\xc3\xa9t\xc3\xa9",
        "52;c;aGk=", "4;1;rgb:1/2/3", "text", "more text than a line holds", "\x1b[1;20H", "\x1b[2;19H", "\x1b[?7l",
        "\x1b[?7h", "\x1b[4h", "\x1b[4l", "\x1b[2@", "\x1b[P", "\x1b" "7", "\x1b" "8", "\x1b[?1049h", "\x1b[?1049l",
        // Whole and cut UTF-8: two, three and four bytes, marks, joiners.
        "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xcc\x81", "\xe2\x80\x8d", "\xef\xb8\x8f", "\xc3", "\xe4",
        "\xe4\xb8", "\xf0\x9f", "\xf0\x9f\x98", "\x9d", "\xaf"};
    const unsigned pick = rng() % 100;
    if (pick < 4) {  // a long parameter list, sometimes with colour groups
        std::string s = rng() % 2 ? "\x1b[" : "\x1b[?";
        const int count = 14 + static_cast<int>(rng() % 22);
        for (int i = 0; i < count; ++i) {
            if (i) s += rng() % 6 ? ';' : ':';
            static const char* const kParams[] = {"1", "3", "4", "31", "38", "48", "2", "5", "200", "7", "25", "1000"};
            s += kParams[rng() % std::size(kParams)];
        }
        return s + "mhlH"[rng() % 4];
    }
    if (pick < 8) return std::string(1, static_cast<char>(rng() % 256));
    return kFragments[rng() % kFragments.size()];
}

TEST(SplitReads, AnyStreamGivesTheSameScreenHoweverItIsCut) {
    std::mt19937 rng(20261218);
    for (int stream = 0; stream < 1000; ++stream) {
        std::vector<std::string> pieces;
        const int count = 10 + static_cast<int>(rng() % 100);
        for (int i = 0; i < count; ++i) pieces.push_back(fragment(rng));
        const std::uint32_t seed = rng();
        if (differing_cut(joined(pieces), seed)) {
            const auto small = shrunk(pieces, seed);
            const auto cut = differing_cut(joined(small), seed);
            FAIL() << "fed in pieces of " << (*cut ? std::to_string(*cut) : "random size")
                   << " bytes, the screen differs from the whole for\n  " << escaped(joined(small));
        }
    }
}

}  // namespace
}  // namespace skelvane::terminal
