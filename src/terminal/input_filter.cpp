#include "terminal/input_filter.hpp"

#include <algorithm>
#include <string>

// libvterm's own table, so that "combining" means what its state layer does.
extern "C" int vterm_unicode_is_combining(std::uint32_t codepoint);

namespace skelvane::terminal {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// What xterm gives for a cursor restore without a save: home, the default
// pen, a visible cursor.
constexpr std::string_view kRestoreDefaults = "\x1b[H\x1b[m\x1b[?25h";
// libvterm restores a saved cursor as it was, even past the edges of a
// terminal that has shrunk since: a control sequence that changes nothing
// ("set mode 0") makes it clamp the cursor to the screen.
constexpr std::string_view kRestoreSaved =
    "\x1b"
    "8\x1b[?0h";
constexpr std::uint32_t kSaturate = 10'000'000;

bool cancels(unsigned char c) { return c == kCan || c == kSub; }
bool ignored(unsigned char c) { return c == 0x00 || c == 0x7F; }
bool printable(unsigned char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

std::string_view one(const char* p) { return {p, 1}; }

}  // namespace

// ---- the run of input handed on unchanged ----

void InputFilter::flush_to(const char* end) {
    if (!run_) return;
    if (end > run_) sink_.pass({run_, static_cast<std::size_t>(end - run_)});
    run_ = end;
}

void InputFilter::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    run_ = (state_ == State::Ground || state_ == State::String || state_ == State::DcsCommand) ? p : nullptr;
    seq_begin_ = nullptr;  // a sequence begun in an earlier read is held in seq_
    if (!pending_utf8_.empty()) finish_pending_utf8(p, end);

    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        switch (state_) {
            case State::Ground: p = ground(p, end); break;
            case State::Escape: escape_byte(p++); break;
            case State::Csi:
                while (state_ == State::Csi && p < end) csi_byte(p++);
                break;
            case State::OscCommand:
                // Leaving the command number hands the byte on to the string.
                if (c >= '0' && c <= '9') {
                    osc_command_byte(p++);
                } else {
                    osc_command_byte(p);
                    if (state_ == State::OscCommand || (state_ == State::Clipboard && c == ';')) ++p;
                }
                break;
            case State::DcsCommand:
                // libvterm collects a bounded command; controls act as usual.
                if (c == kEsc) {
                    // The command has reached libvterm: CAN takes its parser
                    // back to the ground state before the new sequence.
                    flush_to(p);
                    sink_.pass("\x18");
                    run_ = nullptr;
                    interrupt_sequence(p);
                } else if (cancels(c)) {
                    state_ = State::Ground;
                } else if (c >= 0x40 && c <= 0x7E) {
                    state_ = State::String;
                }
                ++p;
                break;
            case State::String: {
                // The string's text streams through; its end is BEL or ST.
                while (p < end) {
                    const auto d = static_cast<unsigned char>(*p);
                    if (d == 0x07) {
                        state_ = State::Ground;
                        ++p;
                        break;
                    }
                    if (cancels(d)) {
                        state_ = State::Ground;
                        ++p;
                        break;
                    }
                    if (d >= 0x80 && control_string_) {
                        // Device control strings are ASCII; libvterm's status
                        // request shifts a negative char by such a byte.
                        flush_to(p);
                        run_ = p + 1;
                        ++p;
                        continue;
                    }
                    if (d == kEsc) {
                        // Held: an ESC that does not end the string must not
                        // reach the parser (see StringEscape).
                        flush_to(p);
                        run_ = nullptr;
                        state_ = State::StringEscape;
                        ++p;
                        break;
                    }
                    ++p;
                }
                break;
            }
            case State::Clipboard:
                // OSC 52 is ours alone: libvterm's decoder loses the end of
                // a store split between reads, and misreads padding inside.
                while (p < end) {
                    const auto d = static_cast<unsigned char>(*p++);
                    if (d == 0x07) {
                        clipboard_ended(p);
                        break;
                    }
                    if (d == kEsc) {
                        state_ = State::ClipboardEscape;
                        break;
                    }
                    if (cancels(d)) {
                        abandon(p);
                        break;
                    }
                    if (d < 0x20 || ignored(d)) continue;
                    if (clipboard_.size() < kMaxClipboardText)
                        clipboard_ += static_cast<char>(d);
                    else
                        clipboard_too_large_ = true;
                }
                break;
            case State::ClipboardEscape:
                if (c == '\\') {
                    clipboard_ended(p + 1);
                } else if (cancels(c)) {
                    abandon(p + 1);
                } else if (c >= 0x20 && !ignored(c)) {
                    escape_after_string(p);
                }
                ++p;
                break;
            case State::StringEscape:
                if (c == '\\') {
                    sink_.pass("\x1b\\");
                    run_ = p + 1;
                    state_ = State::Ground;
                } else if (cancels(c)) {
                    sink_.pass(one(p));
                    run_ = p + 1;
                    state_ = State::Ground;
                } else if (c == kEsc || ignored(c)) {
                    // still waiting for the byte after ESC
                } else if (c < 0x20) {
                    sink_.pass(one(p));
                } else {
                    // ESC and anything but "\" abandons the string (as in
                    // xterm) and begins a new sequence.
                    sink_.pass("\x18");
                    escape_after_string(p);
                }
                ++p;
                break;
        }
    }

    switch (state_) {
        case State::Ground:
        case State::String:
        case State::DcsCommand: flush_to(end); break;
        case State::Escape:
        case State::Csi:
        case State::OscCommand: detach_sequence(end); break;
        case State::StringEscape:
        case State::Clipboard:
        case State::ClipboardEscape: break;
    }
    run_ = nullptr;
}

void InputFilter::clipboard_ended(const char* next) {
    state_ = State::Ground;
    run_ = next;
    if (!clipboard_too_large_) sink_.clipboard_store(clipboard_);
    clipboard_.clear();
}

// ---- ground text ----

const char* InputFilter::ground(const char* p, const char* end) {
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (printable(c)) {
            const char* text = p++;
            while (p < end && printable(static_cast<unsigned char>(*p))) ++p;
            flush_to(text);
            sink_.print({text, static_cast<std::size_t>(p - text)});
            run_ = p;
            combining_run_ = 0;
            continue;
        }
        if (c >= 0x80) {
            p = utf8(p, end);
            continue;
        }
        if (c == kEsc) {
            start_sequence(p);
            state_ = State::Escape;
            return p + 1;
        }
        ++p;  // other controls are libvterm's
    }
    return p;
}

InputFilter::CodePoint InputFilter::classify(char32_t cp) {
    if (cp >= 0x80 && cp < 0xA0) return CodePoint::Drop;  // C1 controls
    if (vterm_unicode_is_combining(cp)) return ++combining_run_ <= kMaxCombining ? CodePoint::Mark : CodePoint::Drop;
    combining_run_ = 0;
    return CodePoint::Keep;
}

void InputFilter::hand_on_code_point(char32_t cp, std::string_view bytes) {
    switch (classify(cp)) {
        case CodePoint::Keep: sink_.pass(bytes); break;
        case CodePoint::Mark: sink_.combine(cp, bytes); break;
        case CodePoint::Drop: break;
    }
}

const char* InputFilter::utf8(const char* p, const char* end) {
    const auto c = static_cast<unsigned char>(*p);
    const int need = c < 0xC0 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : -1;
    if (need == 0) {  // a stray continuation byte: libvterm shows U+FFFD
        combining_run_ = 0;
        return p + 1;
    }
    if (need < 0) {  // not a lead byte of today's UTF-8
        flush_to(p);
        sink_.pass(kReplacement);
        run_ = p + 1;
        combining_run_ = 0;
        return p + 1;
    }
    char32_t cp = c & (0x3Fu >> need);
    for (int i = 1; i <= need; ++i) {
        if (p + i == end) {  // completed by the next read
            flush_to(p);
            pending_utf8_.assign(p, end);
            run_ = end;
            return end;
        }
        const auto d = static_cast<unsigned char>(p[i]);
        if ((d & 0xC0) != 0x80) {  // cut short
            flush_to(p);
            sink_.pass(kReplacement);
            run_ = p + i;
            combining_run_ = 0;
            return p + i;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    const char* next = p + need + 1;
    const CodePoint kind = classify(cp);
    if (kind == CodePoint::Keep) return next;
    // Marks are handed on alone: libvterm joins a mark to the character
    // before it only within one piece of text, and the character may have
    // come in another read or through the sink's faster path.
    flush_to(p);
    if (kind == CodePoint::Mark) sink_.combine(cp, {p, static_cast<std::size_t>(next - p)});
    run_ = next;
    return next;
}

void InputFilter::finish_pending_utf8(const char*& p, const char* end) {
    const auto lead = static_cast<unsigned char>(pending_utf8_[0]);
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    while (pending_utf8_.size() < length && p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        pending_utf8_ += *p++;
    run_ = p;
    if (pending_utf8_.size() < length) {
        if (p == end) return;  // still not complete
        sink_.pass(kReplacement);
        combining_run_ = 0;
    } else {
        char32_t cp = lead & (0x3Fu >> (length - 1));
        for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(pending_utf8_[i]) & 0x3F);
        hand_on_code_point(cp, pending_utf8_);
    }
    pending_utf8_.clear();
}

// ---- sequences ----

void InputFilter::start_sequence(const char* p) {
    if (!run_) run_ = p;
    seq_begin_ = p;
    seq_.clear();
    seq_overlong_ = false;
    phase_ = CsiPhase::Leader;
    separators_ = 0;
    values_.fill(0);
    missing_.fill(true);
    sub_.fill(false);
    leaders_.clear();
    intermediates_.clear();
    rebuild_ = false;
    osc_digits_ = 0;
    osc_command_ = 0;
}

void InputFilter::interrupt_sequence(const char* p) {
    // The unfinished sequence is dropped whole. Handed on, it would leave
    // libvterm's parser inside it while text and control sequences that
    // bypass the parser go on; the parser would then swallow what it is
    // given next (the first bytes of a UTF-8 character, say).
    if (seq_begin_) flush_to(seq_begin_);
    run_ = p;
    start_sequence(p);
    state_ = State::Escape;
}

void InputFilter::hold(const char* p) {
    if (seq_begin_) return;  // still in the input
    if (seq_.size() < kMaxSequence)
        seq_ += *p;
    else
        seq_overlong_ = true;
}

std::string_view InputFilter::sequence(const char* next) const {
    if (seq_begin_) return {seq_begin_, static_cast<std::size_t>(next - seq_begin_)};
    return seq_;
}

void InputFilter::escape_after_string(const char* p) {
    // The ESC came before `p`, perhaps in an earlier read: held.
    start_sequence(p);
    seq_begin_ = nullptr;
    seq_.assign(1, static_cast<char>(kEsc));
    run_ = nullptr;
    state_ = State::Escape;
    escape_byte(p);
}

void InputFilter::detach_sequence(const char* upto) {
    if (seq_begin_) {
        flush_to(seq_begin_);
        seq_.assign(seq_begin_, std::min(upto, seq_begin_ + kMaxSequence));
        seq_begin_ = nullptr;
    }
    run_ = nullptr;
}

void InputFilter::abandon(const char* next) {
    state_ = State::Ground;
    // Still in the input, the parser abandons it the same way; held, it was
    // never handed on.
    if (!seq_begin_) run_ = next;
}

void InputFilter::keep(const char* next) {
    state_ = State::Ground;
    if (!seq_begin_) {
        sink_.pass(seq_);
        run_ = next;
    }
}

void InputFilter::keep_csi(const char* next) {
    // libvterm's own parser would read it all again: its dispatcher gets the
    // parameters directly.
    if (seq_begin_) flush_to(seq_begin_);
    run_ = next;
    seq_begin_ = nullptr;
    state_ = State::Ground;
    sink_.control_sequence(ControlSequence{leaders_, intermediates_, next[-1], param_count(), values_.data(),
                                           missing_.data(), sub_.data()});
}

void InputFilter::take() {
    if (seq_begin_) flush_to(seq_begin_);
    run_ = nullptr;
    state_ = State::Ground;
}

void InputFilter::finish_taken(const char* next) {
    run_ = next;
    seq_begin_ = nullptr;
}

void InputFilter::set_faint(bool faint) {
    if (faint_ == faint) return;
    faint_ = faint;
    sink_.set_faint(faint);
}

void InputFilter::escape_byte(const char* p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == kEsc) return interrupt_sequence(p);
    if (cancels(c)) return abandon(p + 1);
    if (ignored(c) || c >= 0x80) return;  // the parser skips them here
    if (c < 0x20) {
        detach_sequence(p);
        sink_.pass(one(p));
        return;
    }
    hold(p);
    if (c < 0x30) {
        if (intermediates_.size() < 4) intermediates_ += static_cast<char>(c);
        return;
    }
    if (intermediates_.empty() && c >= 0x40 && c < 0x60) {
        switch (c) {
            case '[': state_ = State::Csi; return;
            case ']': state_ = State::OscCommand; return;
            case 'P':
                control_string_ = true;
                keep(p + 1);
                state_ = State::DcsCommand;
                return;
            case 'X':
            case '^':
            case '_':
                control_string_ = false;
                keep(p + 1);
                state_ = State::String;
                return;
            default: break;  // a C1 control written as ESC and a letter
        }
    }
    complete_escape(p);
}

void InputFilter::complete_escape(const char* p) {
    const char* next = p + 1;
    const char final = *p;
    state_ = State::Ground;
    if (intermediates_.empty()) {
        switch (final) {
            case '7':
                cursor_saved_ = true;
                saved_faint_ = faint_;
                break;
            case '8': return restore_cursor(next);
            case '=': modes_.app_keypad = true; break;
            case '>': modes_.app_keypad = false; break;
            case 'c':
                take();
                reset_tracking(true);
                sink_.pass(sequence(next));
                return finish_taken(next);
            default: break;
        }
    }
    keep(next);
}

void InputFilter::restore_cursor(const char* next) {
    take();
    restore_saved_cursor();
    finish_taken(next);
}

void InputFilter::restore_saved_cursor() {
    if (cursor_saved_) {
        sink_.pass(kRestoreSaved);
        set_faint(saved_faint_);
    } else {
        sink_.pass(kRestoreDefaults);
        set_faint(false);
    }
}

void InputFilter::reset_tracking(bool hard) {
    // The sink resets what libvterm resets without telling (mouse,
    // alternate screen, focus reports) through its properties.
    sink_.reset(hard);
    const bool sgr_mouse = modes_.sgr_mouse;
    const bool reverse = modes_.reverse_video;
    const MouseMode mouse = modes_.mouse;
    const bool alt_screen = modes_.alt_screen;
    const bool focus = modes_.focus_reports;
    modes_ = TerminalModes{};
    modes_.mouse = mouse;
    modes_.alt_screen = alt_screen;
    modes_.focus_reports = focus;
    modes_.reverse_video = reverse;
    // libvterm keeps the mouse encoding over a soft reset.
    if (!hard) modes_.sgr_mouse = sgr_mouse;
    left_right_margins_ = false;
    faint_ = false;
    if (synchronized_) {
        synchronized_ = false;
        sink_.synchronized_update(false);
    }
}

void InputFilter::osc_command_byte(const char* p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9') {
        hold(p);
        osc_command_ = std::min(osc_command_ * 10 + (c - '0'), kSaturate);
        // libvterm's int overflows past nine digits.
        if (++osc_digits_ > 9) detach_sequence(p + 1);
        return;
    }
    if (ignored(c)) return;
    if (c != 0x07 && c < 0x20 && !cancels(c) && c != kEsc) {
        // Executed by the parser without leaving the command number.
        detach_sequence(p);
        sink_.pass(one(p));
        return;
    }
    control_string_ = false;
    if (osc_digits_ > 0 && osc_command_ == 52) {
        take();
        clipboard_.clear();
        clipboard_too_large_ = false;
        seq_begin_ = nullptr;
        state_ = State::Clipboard;  // the byte itself is handled there
        return;
    }
    if (osc_digits_ > 9) {
        take();
        sink_.pass("\x1b]" + std::to_string(std::min(osc_command_, kMaxParamValue)));
        finish_taken(p);
    } else {
        keep(p);
    }
    state_ = State::String;  // the byte itself is handled there
}

void InputFilter::csi_byte(const char* p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == kEsc) return interrupt_sequence(p);
    if (cancels(c)) return abandon(p + 1);
    if (ignored(c)) return;
    if (c < 0x20) {
        detach_sequence(p);
        sink_.pass(one(p));
        return;
    }
    hold(p);
    if (seq_begin_ && static_cast<std::size_t>(p + 1 - seq_begin_) > kMaxSequence) seq_overlong_ = true;

    if (c >= '0' && c <= ';') {  // digits and the separators ':' ';'
        if (phase_ == CsiPhase::Intermediate) return abandon(p + 1);
        phase_ = CsiPhase::Params;
        if (c <= '9') {
            if (separators_ <= kMaxKeptParams) {
                auto& v = values_[static_cast<std::size_t>(separators_)];
                v = std::min(v * 10 + (c - '0'), kSaturate);
                missing_[static_cast<std::size_t>(separators_)] = false;
                if (v > kMaxParamValue) rebuild_ = true;
            }
        } else {
            if (c == ':' && separators_ <= kMaxKeptParams) sub_[static_cast<std::size_t>(separators_)] = true;
            if (separators_ <= kMaxKeptParams) ++separators_;
        }
    } else if (c >= 0x3C && c <= 0x3F) {
        if (phase_ != CsiPhase::Leader) return abandon(p + 1);
        if (leaders_.size() < 4) leaders_ += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x2F) {
        phase_ = CsiPhase::Intermediate;
        if (intermediates_.size() < 4) intermediates_ += static_cast<char>(c);
    } else if (c >= 0x40 && c <= 0x7E) {
        return complete_csi(p);
    } else {
        return abandon(p + 1);  // not part of any control sequence
    }
    // libvterm writes each parameter as it is read: a sequence that would
    // overrun its array or its integers must not reach it even in part.
    if (param_count() > kMaxParams || rebuild_ || seq_overlong_) detach_sequence(p + 1);
}

void InputFilter::append_params(std::string& out, int first, int end) const {
    for (int i = first; i < end; ++i) {
        if (i > first) out += sub_[static_cast<std::size_t>(i - 1)] ? ':' : ';';
        if (!missing_[static_cast<std::size_t>(i)])
            out += std::to_string(std::min(values_[static_cast<std::size_t>(i)], kMaxParamValue));
    }
}

std::string InputFilter::rebuilt_csi(int count, char final) const {
    std::string out = "\x1b[" + leaders_;
    append_params(out, 0, count);
    out += intermediates_;
    out += final;
    return out;
}

void InputFilter::pass_sequence(const char* next) {
    if (rebuild_)
        sink_.pass(rebuilt_csi(param_count(), next[-1]));
    else
        sink_.pass(sequence(next));
}

void InputFilter::complete_csi(const char* p) {
    const char* next = p + 1;
    const char final = *p;
    state_ = State::Ground;
    const int count = param_count();
    const bool plain = leaders_.empty() && intermediates_.empty();
    const bool private_mode = leaders_ == "?";
    if (seq_overlong_ || count > kMaxKeptParams || leaders_.size() > 3 || intermediates_.size() > 3) {
        take();
        return finish_taken(next);
    }
    // More than 16 parameters overrun libvterm's array. SGR and DEC mode
    // lists are handed on in parts below; anything else keeps its first 16
    // (a sub-parameter list cut there ends there).
    const bool sgr_list = plain && final == 'm';
    const bool mode_list = private_mode && intermediates_.empty() && (final == 'h' || final == 'l');
    if (count > kMaxParams && !sgr_list && !mode_list) {
        separators_ = kMaxParams - 1;
        sub_[kMaxParams - 1] = false;
        rebuild_ = true;
        return complete_csi(p);
    }
    if (plain) {
        switch (final) {
            case 'h':
            case 'l':
                // libvterm applies only the first ANSI mode of the list.
                if (!param_missing(0) && param(0) == 20) modes_.line_feed_new_line = final == 'h';
                break;
            case 'm': return sgr(next);
            case 'b':
                take();
                if (rebuild_)
                    sink_.repeat(rebuilt_csi(count, 'b'));
                else
                    sink_.repeat(sequence(next));
                return finish_taken(next);
            case 's':  // SCOSC, unless it sets left and right margins
                if (count == 1 && missing_[0] && !left_right_margins_) {
                    take();
                    cursor_saved_ = true;
                    saved_faint_ = faint_;
                    sink_.pass(
                        "\x1b"
                        "7");
                    return finish_taken(next);
                }
                break;
            case 'u':  // SCORC
                if (count == 1 && missing_[0]) return restore_cursor(next);
                break;
            default: break;
        }
    } else if (private_mode && intermediates_.empty() && (final == 'h' || final == 'l')) {
        return dec_modes(final == 'h', next);
    } else if (private_mode && intermediates_ == "$" && final == 'p') {
        return mode_query(next);
    } else if (leaders_.empty() && intermediates_ == "!" && final == 'p') {  // DECSTR
        take();
        reset_tracking(false);
        pass_sequence(next);
        return finish_taken(next);
    }
    if (rebuild_) {
        take();
        pass_sequence(next);
        return finish_taken(next);
    }
    keep_csi(next);
}

void InputFilter::dec_mode_one(std::uint32_t mode, bool set) {
    switch (mode) {
        case 1: modes_.app_cursor = set; break;
        case 66: modes_.app_keypad = set; break;
        case 69: left_right_margins_ = set; break;
        case 1005:
        case 1015: modes_.sgr_mouse = false; break;
        case 1006: modes_.sgr_mouse = set; break;
        case 1007: modes_.alternate_scroll = set; break;
        case 2004: modes_.bracketed_paste = set; break;
        case 1048:
        case 1049:
            if (set) {
                cursor_saved_ = true;
                saved_faint_ = faint_;
            }
            break;
        default: break;
    }
}

void InputFilter::dec_modes(bool set, const char* next) {
    const int count = param_count();
    // Modes that need more than libvterm does with them are handed on one
    // by one, each with what it needs around it.
    bool one_by_one = rebuild_ || count > kMaxParams;
    for (int i = 0; i < count; ++i) {
        if (param_missing(i)) continue;
        const auto mode = param(i);
        if (mode == 2026 || mode == 47 || (!set && (mode == 1048 || mode == 1049))) one_by_one = true;
    }
    if (!one_by_one) {
        for (int i = 0; i < count; ++i)
            if (!param_missing(i)) dec_mode_one(param(i), set);
        return keep_csi(next);
    }
    take();
    const char letter = set ? 'h' : 'l';
    auto pass_mode = [&](std::uint32_t mode) {
        sink_.pass("\x1b[?" + std::to_string(std::min(mode, kMaxParamValue)) + letter);
    };
    for (int i = 0; i < count; ++i) {
        if (param_missing(i)) continue;
        const auto mode = param(i);
        if (mode == 2026) {
            if (synchronized_ != set) {
                synchronized_ = set;
                sink_.synchronized_update(set);
            }
        } else if (mode == 47) {
            pass_mode(1047);  // xterm's older alternate screen, unknown to libvterm
        } else if (!set && (mode == 1048 || mode == 1049)) {
            if (mode == 1049) pass_mode(1047);
            restore_saved_cursor();
        } else {
            dec_mode_one(mode, set);
            pass_mode(mode);
        }
    }
    finish_taken(next);
}

void InputFilter::mode_query(const char* next) {
    // DECRQM for the modes that libvterm does not know.
    const auto mode = param(0);
    int state = -1;
    if (mode == 66) state = modes_.app_keypad;
    if (mode == 1007) state = modes_.alternate_scroll;
    if (mode == 2026) state = synchronized_;
    if (state < 0) {
        if (rebuild_) {
            take();
            pass_sequence(next);
            return finish_taken(next);
        }
        return keep_csi(next);
    }
    take();
    sink_.reply("\x1b[?" + std::to_string(mode) + ';' + (state ? '1' : '2') + "$y");
    finish_taken(next);
}

int InputFilter::sgr_group_end(int i) const {
    const int count = param_count();
    const auto value = param_missing(i) ? 0 : param(i);
    // Read as libvterm reads it: 38, 48 (and 58) take the next parameter as
    // the colour space, then three components for 2 or one index for 5.
    if (value == 38 || value == 48 || value == 58) {
        const int remaining = count - i - 2;
        int used = 0;
        if (!param_missing(i + 1)) {
            if (param(i + 1) == 2) used = std::min(remaining, 3);
            if (param(i + 1) == 5) used = remaining != 0 ? 1 : 0;
        }
        i += 1 + used;
    }
    while (i < count && sub_[static_cast<std::size_t>(i)]) ++i;  // its sub-parameters
    return std::min(i + 1, count);
}

void InputFilter::sgr(const char* next) {
    const int count = param_count();
    bool faint = faint_;
    bool changed = rebuild_ || count > kMaxParams;
    // The attributes in order, each whole; those left out are not handed on.
    std::array<std::pair<int, int>, kMaxKeptParams> kept{};
    int kept_count = 0;
    for (int i = 0; i < count;) {
        const auto value = param_missing(i) ? 0 : param(i);
        const int end = sgr_group_end(i);
        if (value == 0 || value == 22) faint = false;
        if (value == 2) faint = true;
        // A colour without its colour space at the end: libvterm would read
        // past the last parameter for it (past its array with sixteen).
        const bool no_space = (value == 38 || value == 48) && i == count - 1;
        // The underline colour is not drawn, and libvterm, which does not
        // know it, would take its numbers for attributes (58;5;0 resets).
        const bool underline_colour = value == 58;
        if (no_space || underline_colour || end - i > kMaxParams)
            changed = true;
        else
            kept[static_cast<std::size_t>(kept_count++)] = {i, end};
        i = end;
    }
    if (faint == faint_ && !changed) return keep_csi(next);
    take();
    // SGR is cumulative: as many sequences as needed, each within
    // libvterm's array, none splitting an attribute.
    for (int k = 0; k < kept_count;) {
        std::string out = "\x1b[";
        int params = 0;
        for (; k < kept_count; ++k) {
            const auto [first, end] = kept[static_cast<std::size_t>(k)];
            if (params + (end - first) > kMaxParams) break;
            if (params > 0) out += ';';
            append_params(out, first, end);
            params += end - first;
        }
        sink_.pass(out + 'm');
    }
    set_faint(faint);
    finish_taken(next);
}

}  // namespace skelvane::terminal
