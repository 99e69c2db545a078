/*
 * Finds literal text in a grid and its history, ignoring case. Each run of wrapped lines is
 * flattened into one string of code points with a parallel list of the cells they came from, so a
 * PCRE2 match can be turned back into a range of cells. search_grid starts at the run holding the
 * origin, goes round the buffer run by run in the chosen direction, and ends with a second visit
 * to the origin's run for the part the first visit left out.
 */
#include "terminal/search.hpp"

// Must be defined before pcre2.h is included, since it selects the 32-bit functions behind the
// generic names. With that width a match offset counts code points, which is what LineText::cells
// is indexed by.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "terminal/utf8.hpp"

namespace skelvane::terminal {

namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Replaces surrogates and values past U+10FFFF. Matching runs with PCRE2_NO_UTF_CHECK, where
// invalid code points in the subject are undefined behaviour.
char32_t valid_char(char32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? U'\uFFFD' : c; }

// The text of one run of wrapped lines, with the cell of each code point.
struct LineText {
    // text and cells have the same length at all times; whatever appends to one must append to the
    // other.
    std::u32string text;
    std::vector<GridPoint> cells;
};

LineText line_text(const Grid& grid, int first, int last) {
    LineText out;
    for (int line = first; line <= last; ++line) {
        const Line& l = grid.line(line);
        for (int column = 0; column < grid.columns(); ++column) {
            const Cell& cell = l.cells[static_cast<std::size_t>(column)];
            // The right half of a wide character has no text of its own. Leaving it in would put a
            // stray character between two wide ones and break matches across them.
            if (cell.has(CellFlags::wide_spacer)) continue;
            out.text += cell.ch == 0 ? U' ' : valid_char(cell.ch);
            out.cells.push_back({line, column});
            // Marks follow their base character in the text and share its cell, so a match ending
            // on a mark still ends on the right cell.
            if (cell.has(CellFlags::combining))
                for (char32_t mark : l.marks_at(static_cast<std::size_t>(column))) {
                    out.text += valid_char(mark);
                    out.cells.push_back({line, column});
                }
        }
    }
    return out;
}

// Compiles the search text once and reuses one match buffer for each find. Check valid() first:
// find passes both pointers to PCRE2 unchecked. Although find is const it writes to that buffer,
// so one Matcher must not be used by two threads at once.
class Matcher {
public:
    explicit Matcher(std::string_view literal) {
        // "(?i)" and the text with every metacharacter escaped.
        std::u32string pattern = U"(?i)";
        for (char32_t c : decode_utf8(literal)) {
            // The backslash makes the character literal: "a.b" compiles as a\.b and doesn't match
            // "axb".
            if (std::u32string_view(U"\\^$.|?*+()[]{}").find(c) != std::u32string_view::npos) pattern += U'\\';
            pattern += c;
        }
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                                  &offset, nullptr));
        if (code_) data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    }
    bool valid() const { return code_ && data_; }

    // The match that starts first at or after `from`: [start, end).
    std::optional<std::pair<std::size_t, std::size_t>> find(const std::u32string& text, std::size_t from) const {
        if (from > text.size()) return std::nullopt;
        int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                             PCRE2_NO_UTF_CHECK, data_.get(), nullptr);
        // No match and a matching error are both negative and both count as not found.
        if (rc < 0) return std::nullopt;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        // An empty match is refused because the caller reads the cell at end - 1.
        if (ovector[1] <= ovector[0]) return std::nullopt;
        return std::pair{static_cast<std::size_t>(ovector[0]), static_cast<std::size_t>(ovector[1])};
    }

private:
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, MatchDataFree> data_;
};

}  // namespace

std::optional<SelectionRange> search_grid(const Grid& grid, std::string_view text, GridPoint origin, bool backward) {
    if (text.empty()) return std::nullopt;
    Matcher matcher(text);
    if (!matcher.valid()) return std::nullopt;

    const int top = -static_cast<int>(grid.history_size());
    const int bottom = grid.rows() - 1;
    auto to_range = [](const LineText& t, std::pair<std::size_t, std::size_t> m) {
        return SelectionRange{t.cells[m.first], t.cells[m.second - 1]};
    };
    // Index of the first code point at or after `p` in reading order.
    auto index_of = [](const LineText& t, GridPoint p) {
        // Yields cells.size() when every cell lies before `p`; a search from there finds nothing.
        std::size_t i = 0;
        while (i < t.cells.size() && t.cells[i] < p) ++i;
        return i;
    };

    // The clamp keeps an origin outside the buffer from reading a line that doesn't exist.
    auto [first, last] = logical_line(grid, std::clamp(origin.line, top, bottom));
    const int origin_first = first;
    // Visits the runs of wrapped lines from the origin's one, round the
    // whole buffer, back to the origin's one.
    for (int step = 0;; ++step) {
        const LineText t = line_text(grid, first, last);
        const bool at_origin = first == origin_first;
        const std::size_t origin_index = at_origin ? index_of(t, origin) : 0;
        if (!backward) {
            // First visit: from the origin on; last visit (after wrapping): before it.
            const std::size_t from = at_origin && step == 0 ? origin_index : 0;
            // On the closing visit the search starts at 0 again, and a match counts only if it
            // begins before the origin; anything later was covered by the first visit.
            if (auto m = matcher.find(t.text, from); m && (step == 0 || !at_origin || m->first < origin_index))
                return to_range(t, *m);
        } else {
            std::optional<std::pair<std::size_t, std::size_t>> best;
            std::size_t from = 0;
            while (auto m = matcher.find(t.text, from)) {
                // The first visit takes matches up to the origin, and the closing visit those
                // after it.
                if (at_origin && step == 0 && m->first > origin_index) break;
                if (!at_origin || step == 0 || m->first > origin_index) best = m;
                // Going on one code point after the match's start, not after its end, finds
                // overlapping matches too: "aa" in "aaaa" starts at 0, 1 and 2, and the last is
                // kept.
                from = m->first + 1;
            }
            if (best) return to_range(t, *best);
        }
        // Ends the loop. The runs cover the buffer without gaps, so stepping on always comes back
        // to the origin's run, at once if it is the only one.
        if (step > 0 && at_origin) return std::nullopt;
        // The next run of lines in the search's direction, wrapping round.
        if (!backward) {
            const int next = last + 1 > bottom ? top : last + 1;
            std::tie(first, last) = logical_line(grid, next);
        } else {
            const int prev = first - 1 < top ? bottom : first - 1;
            std::tie(first, last) = logical_line(grid, prev);
        }
    }
}

}  // namespace skelvane::terminal
