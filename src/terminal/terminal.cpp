/*
 * Runs a terminal on top of libvterm: output goes in through feed or the queue, and the view reads
 * lines, cursor, modes and selection back. Replies, titles, clipboard texts and bells pile up in
 * the event sink until drain_events hands them over as actions. During a synchronized update the
 * view gets a copy of the screen and cursor while the live grid keeps changing, until the update
 * ends or its time runs out. Selection and search work on the current grid and share one
 * selection, from which the next search continues.
 */
#include "terminal/terminal.hpp"

#include <algorithm>
#include <utility>

#include "core/base64.hpp"
#include "terminal/search.hpp"
#include "terminal/terminal_impl.hpp"
#include "terminal/utf8.hpp"

namespace skelvane::terminal {

namespace {
// The clock is read once per chunk in feed_queued, so this bounds how much a call processes after
// its budget has run out.
constexpr std::size_t kFeedChunk = 64 * 1024;

int at_least(std::size_t value, int minimum) {
    // The upper limit also keeps a huge size_t from turning negative as an int.
    return static_cast<int>(std::clamp<std::size_t>(value, static_cast<std::size_t>(minimum), 0x7FFF));
}
}  // namespace

// ---- the event list ----

void TermEventSink::send_event(TermEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

void TermEventSink::send_reply(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (!events_.empty())
        if (auto* write = std::get_if<term_action::Write>(&events_.back())) {
            write->bytes += bytes;
            return;
        }
    events_.push_back(term_action::Write{std::string(bytes)});
}

std::vector<TermEvent> TermEventSink::take() {
    std::lock_guard lock(mutex_);
    // Moves the list out and leaves an empty one behind under a single lock, so no event is lost
    // or delivered twice.
    return std::exchange(events_, {});
}

// ---- Impl ----

Terminal::Impl::Impl(int columns_, int rows_, std::size_t scrollback)
    : vt(new_vterm(rows_, columns_)),
      columns(columns_),
      rows(rows_),
      primary(columns_, rows_, scrollback),
      alternate(columns_, rows_, 0),
      lineinfo_rows(rows_) {
    install_callbacks();
}

void Terminal::Impl::pass(std::string_view bytes) { vterm_input_write(vt.get(), bytes.data(), bytes.size()); }

void Terminal::Impl::print(std::string_view text) {
    // libvterm's state layer costs a callback a character; runs of plain
    // text within a line are drawn directly, and libvterm only wraps lines.
    while (!text.empty()) {
        bool wrap_next = false;
        // wrap_next reports that drawing stopped because the next character needs a new line.
        text.remove_prefix(print_directly(text, wrap_next));
        if (text.empty()) return;
        // For a wrap, libvterm gets a single byte and direct drawing then resumes; otherwise it
        // gets all the rest. At least one byte goes each round, so the loop ends even when nothing
        // could be drawn directly.
        const std::size_t through_libvterm = wrap_next ? 1 : text.size();
        pass(text.substr(0, through_libvterm));
        text.remove_prefix(through_libvterm);
    }
}

void Terminal::Impl::set_faint(bool faint) {
    pen.flags = faint ? (pen.flags | CellFlags::faint) : (pen.flags & ~CellFlags::faint);
}

void Terminal::Impl::reply(std::string_view bytes) { events.send_reply(bytes); }

void Terminal::Impl::reset(bool hard) {
    // libvterm's reset clears these without reporting them.
    VTermValue off{};
    off.boolean = 0;
    vterm_state_set_termprop(state, VTERM_PROP_ALTSCREEN, &off);
    vterm_state_set_termprop(state, VTERM_PROP_FOCUSREPORT, &off);
    VTermValue no_mouse{};
    no_mouse.number = VTERM_PROP_MOUSE_NONE;
    vterm_state_set_termprop(state, VTERM_PROP_MOUSE, &no_mouse);
    set_faint(false);
    // A soft reset ends here and keeps the colours, titles and selection.
    if (!hard) return;
    colors = ColorTable{};
    title_stack.clear();
    if (app_title) set_title(std::nullopt);
    selection.reset();
}

void Terminal::Impl::synchronized_update(bool begin) {
    if (begin) {
        // A second begin during a hold takes a fresh copy and restarts the time limit.
        hold_frame();
    } else {
        holding = false;
    }
}

void Terminal::Impl::clipboard_store(std::string_view request) {
    // "c;SGVsbG8=": the selection (the clipboard, the primary selection and
    // the rest alike), then the text in Base64. "?" asks for the clipboard's
    // contents, which are never handed to the server.
    const auto separator = request.find(';');
    if (separator == std::string_view::npos) return;
    std::string data(request.substr(separator + 1));
    // Tested before the padding below, which would turn "?" into "?===" and an empty text would be
    // left as it is.
    if (data.empty() || data == "?") return;
    // Senders may leave out the trailing '='. Seven characters get one, eight get none.
    data.append((4 - data.size() % 4) % 4, '=');
    auto text = base64_decode(data);
    if (!text || text->empty()) return;
    events.send_event(term_action::Clipboard{clean_utf8(*text, false)});
}

// Copies the rows on display, scrolled position included, so that visible_line and cursor can
// answer from the copy while output goes on changing the grid.
void Terminal::Impl::hold_frame() {
    held_lines.resize(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        // With a display offset of 3, row 0 shows grid line -3.
        const Line& live = grid->line(row - grid->display_offset());
        Line& held = held_lines[static_cast<std::size_t>(row)];
        held.cells.assign(live.cells.begin(), live.cells.end());  // keeps its storage from the last hold
        held.marks = live.marks;
        held.continuation = live.continuation;
    }
    const CursorPos pos = cursor_position();
    held_cursor = CursorView{{pos.row, pos.column}, cursor_shape, cursor_visible, cursor_blink};
    holding = true;
    hold_until = std::chrono::steady_clock::now() + kSynchronizedUpdateLimit;
}

CursorPos Terminal::Impl::cursor_position() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state, &pos);
    // The clamp keeps the position inside the grid for callers that use it as an index.
    return {std::clamp(pos.row, 0, rows - 1), std::clamp(pos.col, 0, columns - 1)};
}

// Picks where a search begins. With a selection it is the cell just after it, or just before it
// going backward, so that repeating a search moves on instead of finding the same match.
GridPoint Terminal::Impl::search_origin(bool backward) const {
    const int top = -static_cast<int>(grid->history_size());
    const int last_column = columns - 1;
    if (auto range = selection ? selection_range(*grid, *selection) : std::nullopt) {
        if (!backward) {
            GridPoint p = range->end;
            if (++p.column > last_column) p = {p.line + 1, 0};
            if (p.line >= rows) p = {top, 0};
            return p;
        }
        GridPoint p = range->start;
        if (--p.column < 0) p = {p.line - 1, last_column};
        if (p.line < top) p = {rows - 1, last_column};
        return p;
    }
    // Without a usable selection, a forward search starts at the oldest line and a backward one at
    // the last cell.
    return backward ? GridPoint{rows - 1, last_column} : GridPoint{top, 0};
}

// ---- Terminal ----

Terminal::Terminal(std::size_t columns, std::size_t rows, std::size_t scrollback_lines)
    : impl_(std::make_unique<Impl>(at_least(columns, 2), at_least(rows, 1), scrollback_lines)) {}
// Defined here because destroying or moving the pointer needs the full Impl type. A moved-from
// Terminal has no Impl, so it may only be destroyed or assigned to.
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

Terminal new_terminal(std::size_t columns, std::size_t rows, std::size_t scrollback_lines) {
    return Terminal(columns, rows, scrollback_lines);
}

void Terminal::feed(std::string_view bytes) {
    // A hold whose end never arrived is lifted by the next output.
    if (impl_->holding) release_overdue_frame(std::chrono::steady_clock::now());
    impl_->filter.feed(bytes);
}

void Terminal::queue_output(std::string_view bytes) {
    auto& q = impl_->queued;
    // Removes the consumed front only once it is at least half the string, so an erase never moves
    // more bytes than were already processed.
    if (impl_->queued_from > 0 && impl_->queued_from >= q.size() / 2) {
        q.erase(0, impl_->queued_from);
        impl_->queued_from = 0;
    }
    q.append(bytes);
}

std::size_t Terminal::queued_bytes() const { return impl_->queued.size() - impl_->queued_from; }

// Feeds queued output until the budget is spent and returns whether any is left. At least one
// chunk is processed even with a zero budget, so repeated calls always make progress.
bool Terminal::feed_queued(std::chrono::steady_clock::duration budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    auto& q = impl_->queued;
    while (impl_->queued_from < q.size()) {
        const std::size_t n = std::min(kFeedChunk, q.size() - impl_->queued_from);
        // The chunk points into the queue itself, so nothing reached from feed may call
        // queue_output, which could move the string.
        feed(std::string_view(q).substr(impl_->queued_from, n));
        impl_->queued_from += n;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (impl_->queued_from == q.size()) {
        q.clear();
        impl_->queued_from = 0;
    }
    return queued_bytes() > 0;
}

// Empties the event sink and translates its events in order. The stored title changes here, so
// title() lags behind the output until this is called.
std::vector<TermAction> Terminal::drain_events() {
    std::vector<TermAction> actions;
    for (auto& e : impl_->events.take()) {
        if (auto* set = std::get_if<event::TitleSet>(&e)) {
            // Copied before the text is moved into the action on the next line.
            impl_->title = set->text;
            actions.emplace_back(term_action::Title{std::move(set->text)});
        } else if (std::holds_alternative<event::TitleReset>(e)) {
            // Clears the title without producing an action, so callers learn of it through
            // title().
            impl_->title.reset();
        } else if (auto* write = std::get_if<term_action::Write>(&e)) {
            actions.emplace_back(std::move(*write));
        } else if (auto* clip = std::get_if<term_action::Clipboard>(&e)) {
            actions.emplace_back(std::move(*clip));
        } else {
            // Everything not matched above is taken for a bell; a new kind of event needs its own
            // branch before this one.
            actions.emplace_back(term_action::Bell{});
        }
    }
    return actions;
}

std::size_t Terminal::columns() const { return static_cast<std::size_t>(impl_->columns); }
std::size_t Terminal::rows() const { return static_cast<std::size_t>(impl_->rows); }

bool Terminal::resize(std::size_t columns, std::size_t rows) {
    const int c = at_least(columns, 2), r = at_least(rows, 1);
    // Compares the clamped sizes, so asking for 0 columns on a 2-column terminal changes nothing.
    if (c == impl_->columns && r == impl_->rows) return false;
    // Only libvterm is told here; this method doesn't assign the fields it has just compared.
    vterm_set_size(impl_->vt.get(), r, c);
    return true;
}

void Terminal::set_scrollback(std::size_t lines) {
    // Applies to the primary screen alone; the alternate one stays without history.
    impl_->primary.set_history_limit(lines);
    impl_->selection.reset();
}

std::size_t Terminal::history_size() const { return impl_->grid->history_size(); }
int Terminal::display_offset() const { return impl_->grid->display_offset(); }
void Terminal::scroll_display(int lines) { impl_->grid->scroll_display(lines); }
void Terminal::scroll_to_bottom() { impl_->grid->reset_display(); }

LineView Terminal::visible_line(int row) const {
    // The view points at the line and doesn't own it, so it must not be kept across further
    // output. Rows outside the copy are read from the live grid.
    if (impl_->holding && row >= 0 && static_cast<std::size_t>(row) < impl_->held_lines.size())
        return LineView{&impl_->held_lines[static_cast<std::size_t>(row)]};
    return LineView{&impl_->grid->line(row - impl_->grid->display_offset())};
}

const Line& Terminal::line(int grid_line) const { return impl_->grid->line(grid_line); }

CursorView Terminal::cursor() const {
    if (impl_->holding) return impl_->held_cursor;
    const CursorPos pos = impl_->cursor_position();
    return CursorView{{pos.row, pos.column}, impl_->cursor_shape, impl_->cursor_visible, impl_->cursor_blink};
}

const ColorTable& Terminal::colors() const { return impl_->colors; }
const TerminalModes& Terminal::modes() const { return impl_->modes; }
const std::optional<std::string>& Terminal::title() const { return impl_->title; }

void Terminal::set_focused(bool focused) {
    // Without this test, repeated calls would send the application the same focus report again.
    if (focused == impl_->focused) return;
    impl_->focused = focused;
    if (focused)
        vterm_state_focus_in(impl_->state);
    else
        vterm_state_focus_out(impl_->state);
}
bool Terminal::focused() const { return impl_->focused; }

bool Terminal::holding_frame() const { return impl_->holding; }
std::optional<std::chrono::steady_clock::time_point> Terminal::hold_deadline() const {
    // Lets the caller set a timer: if no more output comes, release_overdue_frame has to be called
    // for the hold to end.
    if (!impl_->holding) return std::nullopt;
    return impl_->hold_until;
}
void Terminal::release_overdue_frame(std::chrono::steady_clock::time_point now) {
    if (impl_->holding && now >= impl_->hold_until) impl_->holding = false;
}

void Terminal::start_selection(SelectionType type, GridPoint point, Side side) {
    const auto anchor = Selection::anchor(*impl_->grid, point, side);
    // Both anchors start equal, so a simple selection covers nothing until it is extended, while a
    // word or line selection shows at once.
    impl_->selection = Selection{type, anchor, anchor};
}

void Terminal::update_selection(GridPoint point, Side side) {
    // Moves just the end, which may come to lie before the start; selection_range sorts the two.
    if (impl_->selection) impl_->selection->end = Selection::anchor(*impl_->grid, point, side);
}

void Terminal::clear_selection() { impl_->selection.reset(); }

std::optional<SelectionRange> Terminal::selection() const {
    if (!impl_->selection) return std::nullopt;
    // Worked out anew on each call, because output moves the selected text to other grid lines.
    return selection_range(*impl_->grid, *impl_->selection);
}

std::string Terminal::selection_text() const {
    auto range = selection();
    return range ? range_text(*impl_->grid, *range) : std::string();
}

bool Terminal::search(std::string_view text, bool backward) {
    auto match = search_grid(*impl_->grid, text, impl_->search_origin(backward), backward);
    // A failed search leaves the old selection and the scroll position alone.
    if (!match) return false;
    Grid& grid = *impl_->grid;
    // The outer sides make both end cells part of the simple selection.
    impl_->selection = Selection{SelectionType::Simple, Selection::anchor(grid, match->start, Side::Left),
                                 Selection::anchor(grid, match->end, Side::Right)};
    // Scroll just enough for the match's first cell to show.
    const int line = match->start.line;
    const int offset = grid.display_offset();
    if (line + offset < 0)
        grid.scroll_display(-line - offset);
    else if (line + offset >= impl_->rows)
        grid.scroll_display(impl_->rows - 1 - line - offset);
    return true;
}

// Counts the two grids; queued output and the held copy are not included.
std::size_t Terminal::memory_bytes() const { return impl_->primary.memory_bytes() + impl_->alternate.memory_bytes(); }

}  // namespace skelvane::terminal
