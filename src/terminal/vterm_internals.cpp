// The one place that reads libvterm's private records. The fetch script pins
// libvterm 0.3.3, whose layout this is written against.
#include <algorithm>

#include "terminal/terminal_impl.hpp"

extern "C" {
#include "vterm_internal.h"
}

static_assert(VTERM_VERSION_MAJOR == 0 && VTERM_VERSION_MINOR == 3 && VTERM_VERSION_PATCH == 3,
              "libvterm's private records are read here; check them against the new version");

namespace skelvane::terminal {

VTermPos& saved_cursor(VTermState* state) { return state->saved.pos; }

void Terminal::Impl::control_sequence(const ControlSequence& cs) {
    long args[CSI_ARGS_MAX];
    for (int i = 0; i < CSI_ARGS_MAX; ++i) {
        if (i >= cs.count || cs.missing[i]) {
            args[i] = CSI_ARG_MISSING;
        } else {
            args[i] = static_cast<long>(cs.values[i]);
        }
        if (i < cs.count && cs.sub[i]) args[i] |= CSI_ARG_FLAG_MORE;
    }
    char leader[CSI_LEADER_MAX] = {};
    char intermediates[INTERMED_MAX] = {};
    cs.leaders.copy(leader, std::min<std::size_t>(cs.leaders.size(), CSI_LEADER_MAX - 1));
    cs.intermediates.copy(intermediates, std::min<std::size_t>(cs.intermediates.size(), INTERMED_MAX - 1));
    VTerm* v = vt.get();
    if (v->parser.callbacks && v->parser.callbacks->csi)
        v->parser.callbacks->csi(cs.leaders.empty() ? nullptr : leader, args, std::min(cs.count, CSI_ARGS_MAX),
                                 cs.intermediates.empty() ? nullptr : intermediates, cs.final, v->parser.cbdata);
}

void Terminal::Impl::combine(char32_t mark, std::string_view bytes) {
    VTermState* s = state;
    // Joins the last glyph drawn when the cursor has not moved since: just
    // after it, or still on it at the right margin (waiting to wrap, or
    // without autowrap). libvterm itself checks only the first, and only
    // for marks that come in a later piece of text.
    const VTermPos at = s->combine_pos;
    const int width = s->combine_width;
    if (width <= 0 || s->combine_chars[0] == 0 || s->gsingle_set || s->pos.row != at.row || at.row < 0 ||
        at.row >= rows)
        return pass(bytes);  // libvterm draws it alone
    const int row_width = s->lineinfo[at.row].doublewidth ? columns / 2 : columns;
    const bool on_last = s->pos.col == at.col && at.col + width >= row_width && (s->at_phantom || !s->mode.autowrap);
    if (s->pos.col != at.col + width && !on_last) return pass(bytes);
    std::size_t n = 0;
    while (s->combine_chars[n]) ++n;
    if (n + 2 > s->combine_chars_size) return;  // the filter lets only a few through
    s->combine_chars[n] = static_cast<std::uint32_t>(mark);
    s->combine_chars[n + 1] = 0;
    const VTermGlyphInfo info{.chars = s->combine_chars,
                              .width = width,
                              .protected_cell = static_cast<unsigned>(s->protected_cell),
                              .dwl = s->lineinfo[at.row].doublewidth,
                              .dhl = s->lineinfo[at.row].doubleheight};
    put_glyph(info, at);
}

void repair_margins(VTermState* state) {
    // libvterm lowers the bottom and right margins to a new, smaller size but
    // not the top and left ones: a region that ends above its start made its
    // next scroll move a negative number of rows.
    if (state->scrollregion_top >= state->rows || SCROLLREGION_BOTTOM(state) <= state->scrollregion_top) {
        state->scrollregion_top = 0;
        state->scrollregion_bottom = -1;
    }
    if (state->scrollregion_left >= state->cols ||
        (state->scrollregion_right > -1 && state->scrollregion_right <= state->scrollregion_left)) {
        state->scrollregion_left = 0;
        state->scrollregion_right = -1;
    }
}

void Terminal::Impl::repeat(std::string_view sequence) {
    // libvterm steps by the last glyph's width until the count is done.
    if (state->combine_width > 0) pass(sequence);
}

std::size_t Terminal::Impl::print_directly(std::string_view text, bool& wrap_next) {
    VTermState* s = state;
    // Only plain ASCII to plain cells: not in insert mode, not through a
    // character set that draws ASCII as something else (DEC graphics) or a
    // single shift. libvterm's UTF-8 decoder is never left inside a
    // sequence (the input filter sees to it), so ASCII is itself.
    static const VTermEncoding* const utf8 = vterm_lookup_encoding(ENC_UTF8, 'u');
    static const VTermEncoding* const ascii = vterm_lookup_encoding(ENC_SINGLE_94, 'B');
    const VTermEncoding* gl = s->encoding[s->gl_set].enc;
    if (s->gsingle_set || s->mode.insert || (gl != utf8 && gl != ascii)) return 0;

    Cell cell = pen;
    if (s->protected_cell) cell.flags |= CellFlags::protected_cell;
    std::size_t done = 0;
    while (done < text.size()) {
        const int row = s->pos.row, column = s->pos.col;
        if (s->at_phantom) {
            wrap_next = true;
            break;
        }
        if (row < 0 || row >= rows || column < 0 || column >= columns || s->lineinfo[row].doublewidth) break;
        const auto first = static_cast<std::size_t>(column);
        const std::size_t n = std::min(static_cast<std::size_t>(columns) - first, text.size() - done);
        Line& line = grid->screen_line(row);
        line.touch(first + n);
        std::uint16_t overwritten = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Cell& c = line.cells[first + i];
            overwritten |= c.flags;
            c = cell;
            c.ch = static_cast<unsigned char>(text[done + i]);
        }
        if (overwritten & (CellFlags::wide | CellFlags::wide_spacer | CellFlags::combining)) {
            line.clear_marks(first, first + n);
            repair_wide_pair(line, first);
            repair_wide_pair(line, first + n);
        } else if (first + n < line.cells.size() && line.cells[first + n].has(CellFlags::wide_spacer)) {
            repair_wide_pair(line, first + n);
        }
        if (column == 0) line.continuation = s->lineinfo[row].continuation;
        // What libvterm remembers of the last glyph: combining marks that
        // arrive next join it, and REP repeats it.
        s->combine_chars[0] = static_cast<unsigned char>(text[done + n - 1]);
        s->combine_chars[1] = 0;
        s->combine_width = 1;
        s->combine_pos = VTermPos{row, column + static_cast<int>(n) - 1};
        done += n;
        if (first + n < static_cast<std::size_t>(columns)) {
            s->pos.col = column + static_cast<int>(n);
        } else {
            s->pos.col = columns - 1;
            if (s->mode.autowrap) s->at_phantom = 1;  // without autowrap the rest overwrites the last column
        }
    }
    return done;
}

}  // namespace skelvane::terminal
