// libvterm's state layer drawing into our grids, and what it reports that we
// keep or hand to the session.
#include <algorithm>
#include <cstdlib>

#include "terminal/terminal_impl.hpp"
#include "terminal/utf8.hpp"

namespace skelvane::terminal {

using Impl = Terminal::Impl;

namespace {

// The user pointer is the Impl that install_callbacks registered, so an Impl must keep its address
// for as long as its VTerm lives.
Impl& self(void* user) { return *static_cast<Impl*>(user); }

char32_t valid_char(std::uint32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? U'\uFFFD' : c; }

// The default test has to come first: libvterm marks a default colour with a flag beside an
// ordinary indexed or RGB value, and reading that value would pin the cell to a fixed colour.
Color color_of(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return Color{};
    if (VTERM_COLOR_IS_INDEXED(&c)) return Color::indexed(c.indexed.idx);
    return Color::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void set_flag(std::uint16_t& flags, std::uint16_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

// libvterm's memory must come zeroed; its line records are reallocated by us
// on resize, so we hand it our allocator.
void* zeroed_alloc(std::size_t size, void*) { return std::calloc(1, size); }
// Pairs with the calloc above; resized() uses the same two functions, so either side can free the
// records the other allocated.
void release(void* p, void*) { std::free(p); }
const VTermAllocatorFunctions kAllocator{&zeroed_alloc, &release};

// ---- trampolines ----

int on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    self(user).put_glyph(*info, pos);
    return 1;
}
int on_movecursor(VTermPos, VTermPos, int, void*) { return 1; }
int on_scrollrect(VTermRect rect, int downward, int rightward, void* user) {
    self(user).scroll(rect, downward, rightward);
    // Returning 1 tells libvterm that the scroll is done. On 0 it would split the scroll into
    // moverect and erase calls, and moverect is null in our table.
    return 1;
}
int on_erase(VTermRect rect, int selective, void* user) {
    self(user).erase(rect, selective != 0);
    return 1;
}
int on_initpen(void*) { return 1; }
int on_setpenattr(VTermAttr attr, VTermValue* value, void* user) {
    self(user).set_pen(attr, *value);
    return 1;
}
int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    self(user).set_property(prop, *value);
    return 1;
}
int on_bell(void* user) {
    self(user).events.send_event(term_action::Bell{});
    return 1;
}
int on_resize(int rows, int columns, VTermStateFields* fields, void* user) {
    self(user).resized(rows, columns, *fields);
    return 1;
}
// Returning 1 lets libvterm store the change in its own row record, from which put_glyph later
// reads the continuation mark.
int on_setlineinfo(int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; }
// Clears the primary grid's history whichever grid is showing. The selection goes too, as it may
// point into the lines just removed.
int on_sb_clear(void* user) {
    Impl& t = self(user);
    t.primary.clear_history();
    t.selection.reset();
    return 1;
}

const VTermStateCallbacks kStateCallbacks{
    .putglyph = &on_putglyph,
    .movecursor = &on_movecursor,
    .scrollrect = &on_scrollrect,
    .moverect = nullptr,
    .erase = &on_erase,
    .initpen = &on_initpen,
    .setpenattr = &on_setpenattr,
    .settermprop = &on_settermprop,
    .bell = &on_bell,
    .resize = &on_resize,
    .setlineinfo = &on_setlineinfo,
    .sb_clear = &on_sb_clear,
};

int on_unknown_csi(const char* leader, const long args[], int count, const char* intermediates, char command,
                   void* user) {
    // Only a plain CSI ... t is a window operation. A leader or an intermediate makes it another
    // sequence: CSI 18 t is taken, CSI > 2 t is left unhandled.
    if (command != 't' || (leader && leader[0]) || (intermediates && intermediates[0])) return 0;
    return self(user).window_operation(args, count) ? 1 : 0;
}
int on_unknown_osc(int command, VTermStringFragment fragment, void* user) {
    return self(user).color_command(command, fragment) ? 1 : 0;
}

const VTermStateFallbacks kFallbacks{
    .control = nullptr,
    .csi = &on_unknown_csi,
    .osc = &on_unknown_osc,
    .dcs = nullptr,
    .apc = nullptr,
    .pm = nullptr,
    .sos = nullptr,
};

// Answers that libvterm composes itself join the same event list as the bell and titles, so the
// session gets them in the order they arose.
void on_output(const char* bytes, std::size_t length, void* user) { self(user).events.send_reply({bytes, length}); }

}  // namespace

VTerm* new_vterm(int rows, int columns) {
    VTermBuilder builder{};
    builder.rows = rows;
    builder.cols = columns;
    builder.allocator = &kAllocator;
    return vterm_build(&builder);
}

// Needs vt and both grids in place. UTF-8 mode is set before the reset because the reset picks the
// character encoding by it, and the callbacks are registered before it because the hard reset
// reports the initial pen and properties and erases the screen through them.
void Terminal::Impl::install_callbacks() {
    vterm_set_utf8(vt.get(), 1);
    vterm_output_set_callback(vt.get(), &on_output, this);
    state = vterm_obtain_state(vt.get());
    vterm_state_set_callbacks(state, &kStateCallbacks, this);
    vterm_state_set_unrecognised_fallbacks(state, &kFallbacks, this);
    vterm_state_reset(state, 1);
}

// ---- drawing ----

void Terminal::Impl::put_glyph(const VTermGlyphInfo& info, VTermPos pos) {
    // Everything below indexes the grid directly, so a position outside our current size is
    // dropped here.
    if (pos.row < 0 || pos.row >= rows || pos.col < 0 || pos.col >= columns) return;
    Line& line = grid->screen_line(pos.row);
    const auto column = static_cast<std::size_t>(pos.col);
    // A wide glyph needs a cell to its right. In the last column, such as 79 of 80, it is stored
    // as a single cell without the wide flag.
    const std::size_t width = info.width == 2 && pos.col + 1 < columns ? 2 : 1;
    // Collects the old cells' flags before the pen replaces them; the cleanup of marks and wide
    // pairs below depends on what stood there.
    std::uint16_t overwritten = 0;
    line.touch(column + width);
    for (std::size_t i = 0; i < width; ++i) {
        Cell& c = line.cells[column + i];
        overwritten |= c.flags;
        c = pen;
    }
    Cell& cell = line.cells[column];
    cell.ch = valid_char(info.chars[0]);
    if (info.protected_cell) cell.flags |= CellFlags::protected_cell;
    if (width == 2) {
        cell.flags |= CellFlags::wide;
        // The spacer shares the protection of its character, so a selective erase spares both
        // halves or neither.
        line.cells[column + 1].flags |= CellFlags::wide_spacer | (cell.flags & CellFlags::protected_cell);
    }
    // Old marks go before new ones are stored; the other way round this would wipe the marks of
    // the glyph being drawn.
    if (overwritten & CellFlags::combining) line.clear_marks(column, column + width);
    if (info.chars[0] && info.chars[1]) {
        // Zero-terminated, and longer than one cell's worth when marks came
        // in a later read than their character.
        std::u32string marks;
        // Starts at 1 because chars[0] is the base character. Marks beyond kMaxMarksPerCell are
        // dropped, which bounds what one cell can hold.
        for (int i = 1; info.chars[i] && marks.size() < kMaxMarksPerCell; ++i) marks += valid_char(info.chars[i]);
        line.set_marks(column, marks);
    }
    // Half of a wide character that was overwritten takes its other half along.
    if (overwritten & (CellFlags::wide | CellFlags::wide_spacer)) repair_wide_pair(line, column);
    // The opposite case: a narrow glyph at column 4 over the same character leaves the spacer at
    // 5. The size test comes before the read because column + width may lie past the stored cells.
    if (overwritten & CellFlags::wide ||
        (column + width < line.cells.size() && line.cells[column + width].has(CellFlags::wide_spacer)))
        repair_wide_pair(line, column + width);
    // libvterm marks a row that text wrapped into just before its first glyph.
    if (pos.col == 0) line.continuation = vterm_state_get_lineinfo(state, pos.row)->continuation;
}

// Row and column ends are exclusive. On 80 columns, erasing row 2 from column 10 to 80 clears
// cells 10 to 79 and the continuation mark of row 3; row 2 keeps its own mark, since its start is
// still the previous row's text.
void Terminal::Impl::erase(VTermRect rect, bool selective) {
    const int top = std::max(rect.start_row, 0), bottom = std::min(rect.end_row, rows);
    const auto left = static_cast<std::size_t>(std::clamp(rect.start_col, 0, columns));
    const auto right = static_cast<std::size_t>(std::clamp(rect.end_col, 0, columns));
    // Erased cells take the pen's background but none of its flags, so clearing under a coloured
    // pen paints that colour.
    const Cell cleared = blank();
    for (int row = top; row < bottom; ++row) {
        Line& line = grid->screen_line(row);
        if (selective) {
            for (std::size_t c = left; c < right; ++c)
                if (!line.cells[c].has(CellFlags::protected_cell)) line.fill(c, c + 1, cleared);
        } else {
            line.fill(left, right, cleared);
        }
        // Either edge of the erased span may have cut a wide character in two, so both are
        // repaired, also after a selective erase.
        repair_wide_pair(line, left);
        repair_wide_pair(line, right);
    }
    // As libvterm does with its own records: text erased to the end of a
    // row no longer runs on into the next.
    if (rect.end_col >= columns)
        for (int row = std::max(top + 1, 0); row < std::min(rect.end_row + 1, rows); ++row)
            grid->screen_line(row).continuation = false;
}

// A positive downward moves the text up, a negative one moves it down. Rows and columns that come
// free are filled with the pen's background.
void Terminal::Impl::scroll(VTermRect rect, int downward, int rightward) {
    const int top = std::max(rect.start_row, 0), bottom = std::min(rect.end_row, rows);
    const int left = std::clamp(rect.start_col, 0, columns), right = std::clamp(rect.end_col, 0, columns);
    if (top >= bottom || left >= right) return;
    const Cell cleared = blank();
    // Only a purely vertical scroll over the full width can move whole lines; margins or a
    // sideways shift need the rectangle version, which must leave the cells outside alone.
    if (left == 0 && right == columns && rightward == 0) {
        if (downward > 0) grid->scroll_up(top, bottom, downward, cleared);
        // The grid takes a positive count, so a downward of -3 becomes scroll_down by 3. With 0
        // neither branch runs.
        if (downward < 0) grid->scroll_down(top, bottom, -downward, cleared);
    } else {
        grid->scroll_rect(top, bottom, left, right, downward, rightward, cleared);
    }
}

// Changes only the pen. Cells already drawn keep their look, while later glyphs copy the pen whole
// and blank() copies its background.
void Terminal::Impl::set_pen(VTermAttr attr, const VTermValue& value) {
    auto& flags = pen.flags;
    switch (attr) {
        case VTERM_ATTR_BOLD: set_flag(flags, CellFlags::bold, value.boolean); break;
        case VTERM_ATTR_ITALIC: set_flag(flags, CellFlags::italic, value.boolean); break;
        case VTERM_ATTR_BLINK: set_flag(flags, CellFlags::blink, value.boolean); break;
        case VTERM_ATTR_REVERSE: set_flag(flags, CellFlags::inverse, value.boolean); break;
        case VTERM_ATTR_CONCEAL: set_flag(flags, CellFlags::hidden, value.boolean); break;
        case VTERM_ATTR_STRIKE: set_flag(flags, CellFlags::strike, value.boolean); break;
        case VTERM_ATTR_UNDERLINE:
            // The style is a small number in a bit field, so the old value is masked out first:
            // going from 3 to 1 by OR alone would leave 3. Clamping keeps other values from
            // spilling into neighbouring flags.
            flags = static_cast<std::uint16_t>((flags & ~CellFlags::underline_mask) |
                                               ((std::clamp(value.number, 0, 3)) << CellFlags::underline_shift));
            break;
        case VTERM_ATTR_FOREGROUND: pen.fg = color_of(value.color); break;
        case VTERM_ATTR_BACKGROUND: pen.bg = color_of(value.color); break;
        default: break;  // fonts, super- and subscript: not drawn
    }
}

void Terminal::Impl::set_property(VTermProp prop, const VTermValue& value) {
    switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: cursor_visible = value.boolean; break;
        case VTERM_PROP_CURSORBLINK: cursor_blink = value.boolean; break;
        case VTERM_PROP_CURSORSHAPE:
            cursor_shape = value.number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::Underline
                           : value.number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Beam
                                                                             : CursorShape::Block;
            break;
        case VTERM_PROP_ALTSCREEN: {
            Grid* next = value.boolean ? &alternate : &primary;
            // Acts only on a real change, so an application that repeats the switch does not lose
            // the selection. The selection's points belong to the grid being left and would mark
            // unrelated text on the other.
            if (next != grid) {
                grid = next;
                selection.reset();
                primary.reset_display();
            }
            modes.alt_screen = value.boolean;
            break;
        }
        case VTERM_PROP_TITLE: title_fragment(value.string); break;
        case VTERM_PROP_REVERSE: modes.reverse_video = value.boolean; break;
        case VTERM_PROP_MOUSE:
            // Any value not named here, including the one for no mouse reports, ends as None.
            modes.mouse = value.number == VTERM_PROP_MOUSE_CLICK  ? MouseMode::Click
                          : value.number == VTERM_PROP_MOUSE_DRAG ? MouseMode::Drag
                          : value.number == VTERM_PROP_MOUSE_MOVE ? MouseMode::Motion
                                                                  : MouseMode::None;
            break;
        case VTERM_PROP_FOCUSREPORT: modes.focus_reports = value.boolean; break;
        default: break;  // the icon name
    }
}

// Called from within libvterm's own resize. The new cursor and row records go back through
// `fields`; columns and rows here still hold the old size until both grids are done.
void Terminal::Impl::resized(int new_rows, int new_columns, VTermStateFields& fields) {
    const bool alt = grid == &alternate;
    const CursorPos cursor{fields.pos.row, fields.pos.col};
    // Behind the alternate screen, the shell's cursor is the one saved on
    // entering it (libvterm's record, not reported): it follows the shell's
    // text so that the prompt is where it was on leaving.
    VTermPos& saved = saved_cursor(state);
    // On the alternate screen fields.pos belongs to the full-screen application, so the primary
    // grid must follow the saved position instead.
    const CursorPos primary_cursor = alt ? CursorPos{saved.row, saved.col} : cursor;
    const CursorPos on_primary = primary.resize(new_columns, new_rows, primary_cursor, true, true);
    // Both grids are resized whichever is showing, so that a later switch finds one that matches
    // columns and rows.
    const CursorPos on_alternate = alternate.resize(new_columns, new_rows, cursor, false, alt);
    // Written back only behind the alternate screen; otherwise the saved cursor is not what was
    // moved and stays as libvterm has it.
    if (alt) saved = VTermPos{on_primary.row, on_primary.column};
    const CursorPos moved = alt ? on_alternate : on_primary;
    fields.pos = VTermPos{moved.row, moved.column};
    columns = new_columns;
    rows = new_rows;
    repair_margins(state);

    // libvterm's per-row records, with the wrap marks of our lines. They
    // never shrink: a cursor restored from a larger size may point past
    // the rows until it is clamped.
    lineinfo_rows = std::max(lineinfo_rows, new_rows);
    for (int which = 0; which < 2; ++which) {
        const Grid& g = which == 0 ? primary : alternate;
        auto* info = static_cast<VTermLineInfo*>(zeroed_alloc(sizeof(VTermLineInfo) * lineinfo_rows, nullptr));
        // Read after the grids were resized, because rewrapping changes which rows continue the
        // one above.
        for (int row = 0; row < new_rows; ++row) info[row].continuation = g.screen_line(row).continuation;
        release(fields.lineinfos[which], nullptr);
        fields.lineinfos[which] = info;
    }
    // Its points refer to the layout before the resize and may now fall on other text.
    selection.reset();
    if (holding) holding = false;  // the held frame no longer fits
}

// ---- what libvterm reports ----

void Terminal::Impl::title_fragment(const VTermStringFragment& fragment) {
    // A few bytes past the limit complete the character that crosses it;
    // the title is then cut before that character, never inside it.
    constexpr std::size_t kKept = kMaxTitleBytes + 3;
    // A title can arrive in several fragments; they gather in title_buffer and nothing is reported
    // until the final one.
    if (fragment.initial) title_buffer.clear();
    if (fragment.str && title_buffer.size() < kKept)
        title_buffer.append(fragment.str, std::min<std::size_t>(fragment.len, kKept - title_buffer.size()));
    if (!fragment.final) return;
    // A three-byte character at bytes 4094 to 4096 crosses the limit of 4096. The extra bytes kept
    // let the cut see that byte 4096 is a continuation and step back to 4094; a buffer stopped at
    // 4096 would pass as short enough with the broken character at its end.
    title_buffer.resize(utf8_prefix_length(title_buffer, kMaxTitleBytes));
    std::string text = clean_utf8(title_buffer, true);
    text.resize(utf8_prefix_length(text, kMaxTitleBytes));  // replacement characters are longer than what they replace
    title_buffer.clear();
    // A title that is empty, or empty once controls are stripped, counts as a reset.
    set_title(text.empty() ? std::nullopt : std::optional(std::move(text)));
}

void Terminal::Impl::set_title(std::optional<std::string> text) {
    // Copied before the move below, which would leave nothing to copy. This is the value that a
    // title push stores.
    app_title = text;
    if (text)
        events.send_event(event::TitleSet{std::move(*text)});
    else
        events.send_event(event::TitleReset{});
}

// Gathers a colour command's fragments and applies it when complete. Returns false for other
// numbers, which leaves them unhandled; a command dropped for its length still returns true.
bool Terminal::Impl::color_command(int command, const VTermStringFragment& fragment) {
    switch (command) {
        case 4:
        case 10:
        case 11:
        case 12:
        case 104:
        case 110:
        case 111:
        case 112: break;
        default: return false;
    }
    // A change of number also starts afresh, so text left from a command that never got its final
    // fragment cannot run into this one.
    if (fragment.initial || command != color_command_number) {
        color_command_number = command;
        color_command_text.clear();
    }
    // The text may grow past the limit on purpose, as the mark of an overlong command: one
    // fragment of 5000 bytes is stored as 4097 and then fails the test at the end. Such a command
    // is ignored whole, not cut like a title, and once over the limit nothing more is appended.
    if (fragment.str && color_command_text.size() <= kMaxColorCommandBytes)
        color_command_text.append(fragment.str, std::min<std::size_t>(fragment.len, kMaxColorCommandBytes + 1));
    if (fragment.final) {
        if (color_command_text.size() <= kMaxColorCommandBytes)
            apply_color_command(colors, command, color_command_text);
        color_command_number = -1;
        color_command_text.clear();
    }
    return true;
}

bool Terminal::Impl::window_operation(const long args[], int count) {
    const long op = CSI_ARG_OR(args[0], 0);
    // A missing parameter counts as 0, so CSI 22 t means the same as CSI 22;0 t.
    const long which = count > 1 ? CSI_ARG_OR(args[1], 0) : 0;
    switch (op) {
        case 14:  // text area in pixels: cells have no pixel size here
            reply("\x1b[4;0;0t");
            return true;
        case 18:  // text area in characters
            // Rows come first: 24 rows of 80 columns give ESC [ 8;24;80 t.
            reply("\x1b[8;" + std::to_string(rows) + ';' + std::to_string(columns) + 't');
            return true;
        case 22:  // push the title (0: icon and title, 2: title)
            if (which == 0 || which == 2) {
                // When full, the oldest entry makes room: after eleven pushes the last ten can be
                // popped.
                if (title_stack.size() == kTitleStackDepth) title_stack.pop_front();
                title_stack.push_back(app_title);
            }
            return true;
        case 23:  // pop it
            // A pop with nothing on the stack changes nothing but still counts as handled.
            if ((which == 0 || which == 2) && !title_stack.empty()) {
                auto restored = std::move(title_stack.back());
                title_stack.pop_back();
                // Going through set_title keeps app_title in step and tells the session. If no
                // title was set at the time of the push, this sends a reset.
                set_title(std::move(restored));
            }
            return true;
        default: return false;
    }
}

}  // namespace skelvane::terminal
