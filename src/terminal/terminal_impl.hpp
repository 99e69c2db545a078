#pragma once
// The inside of a Terminal: libvterm's state layer and the callbacks through
// which it draws into our grids. Only terminal.cpp and vterm_callbacks.cpp
// see this.
#include <vterm.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "terminal/input_filter.hpp"
#include "terminal/selection.hpp"
#include "terminal/terminal.hpp"

namespace skelvane::terminal {

struct VTermFree {
    void operator()(VTerm* vt) const { vterm_free(vt); }
};
// The cursor position libvterm saved (DECSC, entering the alternate screen).
VTermPos& saved_cursor(VTermState* state);
// Keeps the scroll region and margins inside the screen after a resize.
void repair_margins(VTermState* state);

// A libvterm instance on our allocator, so that we can replace its per-row
// records when the size changes.
VTerm* new_vterm(int rows, int columns);

// What the emulator reported, in order, until the session drains it.
namespace event {
struct TitleSet {
    std::string text;
};
struct TitleReset {};
}  // namespace event
using TermEvent =
    std::variant<term_action::Write, event::TitleSet, event::TitleReset, term_action::Bell, term_action::Clipboard>;

// Filled while bytes are fed, emptied by drain_events. Its lock is held for
// one append or one take, never while another lock is held.
class TermEventSink {
public:
    void send_event(TermEvent event);
    // Replies that follow each other become one write.
    void send_reply(std::string_view bytes);
    std::vector<TermEvent> take();

private:
    std::mutex mutex_;
    std::vector<TermEvent> events_;
};

// Limits on what the server can make us keep.
inline constexpr std::size_t kMaxTitleBytes = 4096;
inline constexpr std::size_t kTitleStackDepth = 10;
inline constexpr std::size_t kMaxColorCommandBytes = 4096;
inline constexpr std::size_t kMaxMarksPerCell = 8;

struct Terminal::Impl final : FilterSink {
    Impl(int columns, int rows, std::size_t scrollback);
    ~Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // ---- FilterSink ----
    void pass(std::string_view bytes) override;
    void print(std::string_view text) override;
    void combine(char32_t mark, std::string_view bytes) override;
    void control_sequence(const ControlSequence& sequence) override;
    void repeat(std::string_view sequence) override;
    void set_faint(bool faint) override;
    void reply(std::string_view bytes) override;
    void reset(bool hard) override;
    void synchronized_update(bool begin) override;
    void clipboard_store(std::string_view request) override;

    // ---- drawing, called by libvterm (vterm_callbacks.cpp) ----
    void put_glyph(const VTermGlyphInfo& info, VTermPos pos);
    // Draws printable ASCII as libvterm's state layer would, straight into
    // the grid, as far as that is the same (vterm_internals.cpp). Returns
    // the bytes drawn; `wrap_next` tells that the next one wraps the line,
    // which is left to libvterm.
    std::size_t print_directly(std::string_view text, bool& wrap_next);
    void erase(VTermRect rect, bool selective);
    void scroll(VTermRect rect, int downward, int rightward);
    void set_pen(VTermAttr attr, const VTermValue& value);
    void set_property(VTermProp prop, const VTermValue& value);
    void resized(int rows, int columns, VTermStateFields& fields);
    void title_fragment(const VTermStringFragment& fragment);
    bool color_command(int command, const VTermStringFragment& fragment);
    bool window_operation(const long args[], int count);
    void install_callbacks();

    Cell blank() const { return Cell{.ch = 0, .fg = {}, .bg = pen.bg, .flags = 0}; }
    void set_title(std::optional<std::string> title);
    void hold_frame();
    CursorPos cursor_position() const;
    GridPoint search_origin(bool backward) const;

    std::unique_ptr<VTerm, VTermFree> vt;
    VTermState* state = nullptr;
    int columns;
    int rows;
    Grid primary;
    Grid alternate;
    Grid* grid = &primary;
    int lineinfo_rows = 0;  // rows in libvterm's line records (never fewer than ever used)

    TerminalModes modes;
    InputFilter filter{*this, modes};
    Cell pen;  // attributes and colours of the next glyph
    bool cursor_visible = true;
    bool cursor_blink = true;
    CursorShape cursor_shape = CursorShape::Block;
    bool focused = false;
    ColorTable colors;

    TermEventSink events;
    std::optional<std::string> title;      // as the session last drained it
    std::optional<std::string> app_title;  // as the application last set it
    std::deque<std::optional<std::string>> title_stack;
    std::string title_buffer;
    int color_command_number = -1;
    std::string color_command_text;

    std::optional<Selection> selection;

    // A synchronized update shows the frame from its start until its end.
    bool holding = false;
    std::chrono::steady_clock::time_point hold_until;
    std::vector<Line> held_lines;
    CursorView held_cursor;

    std::string queued;
    std::size_t queued_from = 0;
};

}  // namespace skelvane::terminal
