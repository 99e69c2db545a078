#pragma once
// The pass that every byte from the server takes before libvterm's parser.
//
// It follows the same grammar as the parser (ground text, escape sequences,
// control sequences, strings), holding a sequence that is split between two
// reads until it is complete, and:
//  - never lets libvterm see input that trips its faults: a control sequence
//    with more than 16 parameters (it writes past a 16-entry array), a
//    parameter too large for its integers, a UTF-8 sequence cut short (its
//    decoder then writes past its buffer), a C1 control encoded as UTF-8
//    (a glyph of width -1 that moves the cursor to column -1), a flood of
//    combining marks (it keeps them all, and time and memory grow without
//    bound), a repeat (REP) of nothing or of a character without width (it
//    never returns);
//  - tracks the modes that libvterm keeps to itself (cursor keys, keypad,
//    new-line mode, bracketed paste, SGR mouse, alternate scroll), faint
//    text, and whether a cursor was ever saved: a restore without a save
//    gives xterm's defaults rather than libvterm's zeroed record (a hidden
//    cursor, black on black);
//  - answers the mode queries libvterm does not know, and reports the
//    synchronized-update mode (2026).
// Unchanged input is handed on in as few pieces as possible.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/modes.hpp"

namespace skelvane::terminal {

// A complete control sequence, already parsed: at most kMaxParams
// parameters, none above kMaxParamValue.
struct ControlSequence {
    std::string_view leaders;
    std::string_view intermediates;
    char final = 0;
    int count = 0;  // parameters
    const std::uint32_t* values = nullptr;
    const bool* missing = nullptr;  // given as nothing
    const bool* sub = nullptr;      // followed by ':' (a sub-parameter comes)
};

// What the filter hands on, in the order of the input.
class FilterSink {
public:
    // Bytes for libvterm's parser.
    virtual void pass(std::string_view bytes) = 0;
    // Printable ASCII met in the ground state: for libvterm's parser too,
    // unless the sink can draw it more directly.
    virtual void print(std::string_view text) = 0;
    // A combining mark (or another character without width that joins the
    // one before it, such as ZWJ or a variation selector), alone.
    virtual void combine(char32_t mark, std::string_view bytes) = 0;
    // A control sequence for libvterm as it came (parsed once, here).
    virtual void control_sequence(const ControlSequence& sequence) = 0;
    // REP (CSI b), which repeats the last character drawn. libvterm loops
    // forever when there is none yet or it had no width; the sink checks.
    virtual void repeat(std::string_view sequence) = 0;
    // Faint text on or off from here on.
    virtual void set_faint(bool faint) = 0;
    // An answer of the filter's own to a query.
    virtual void reply(std::string_view bytes) = 0;
    // Called before a full (RIS) or soft (DECSTR) reset reaches libvterm.
    virtual void reset(bool hard) = 0;
    // Synchronized update (mode 2026) begins or ends here.
    virtual void synchronized_update(bool begin) = 0;
    // A clipboard request (OSC 52) as it came: the selection letters, ";",
    // then Base64 text or "?".
    virtual void clipboard_store(std::string_view request) = 0;

protected:
    ~FilterSink() = default;
};

class InputFilter {
public:
    InputFilter(FilterSink& sink, TerminalModes& modes) : sink_(sink), modes_(modes) {}

    void feed(std::string_view bytes);

    bool faint() const { return faint_; }

    // Longest control sequence kept; longer ones are dropped.
    static constexpr std::size_t kMaxSequence = 256;
    // libvterm's parameter array.
    static constexpr int kMaxParams = 16;
    // Parameters read (as xterm does); a sequence with more is dropped. One
    // with more than libvterm takes is handed on in parts when its
    // parameters act one by one (SGR, a list of DEC modes), else cut to
    // its first kMaxParams.
    static constexpr int kMaxKeptParams = 30;
    // Largest parameter value handed on; larger ones are lowered to it.
    static constexpr std::uint32_t kMaxParamValue = 65535;
    // Combining marks kept in a row; more are dropped.
    static constexpr int kMaxCombining = 8;
    // A clipboard request longer than this (1 MiB once decoded) is dropped.
    static constexpr std::size_t kMaxClipboardText = (1 << 20) / 3 * 4 + 16;

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        Csi,
        OscCommand,
        DcsCommand,
        String,
        StringEscape,
        Clipboard,
        ClipboardEscape,
    };
    enum class CsiPhase : std::uint8_t { Leader, Params, Intermediate };

    const char* ground(const char* p, const char* end);
    const char* utf8(const char* p, const char* end);
    void finish_pending_utf8(const char*& p, const char* end);
    enum class CodePoint : std::uint8_t { Keep, Mark, Drop };
    CodePoint classify(char32_t cp);
    void hand_on_code_point(char32_t cp, std::string_view bytes);

    void start_sequence(const char* p);
    // An ESC at `p` cuts short the sequence being read: a new one begins.
    void interrupt_sequence(const char* p);
    // An ESC ended a string and `p` follows it: a new sequence begins.
    void escape_after_string(const char* p);
    // From here on the sequence is held in seq_ rather than left in the
    // input; `upto` ends what it has so far.
    void detach_sequence(const char* upto);
    // Keeps the byte when the sequence is held.
    void hold(const char* p);
    // The sequence through `next`, wherever it is.
    std::string_view sequence(const char* next) const;
    // The sequence ended without effect (cancelled or malformed).
    void abandon(const char* next);
    // The sequence is handed on as it came.
    void keep(const char* next);
    void keep_csi(const char* next);
    // The filter hands on the sequence's effect itself: bytes before it are
    // flushed now, and the run resumes at `next`.
    void take();
    void finish_taken(const char* next);

    void escape_byte(const char* p);
    void csi_byte(const char* p);
    void osc_command_byte(const char* p);
    void clipboard_ended(const char* next);
    void complete_escape(const char* p);
    void complete_csi(const char* p);
    void dec_modes(bool set, const char* next);
    void dec_mode_one(std::uint32_t mode, bool set);
    void mode_query(const char* next);
    void sgr(const char* next);
    void restore_cursor(const char* next);
    void restore_saved_cursor();
    void reset_tracking(bool hard);
    void set_faint(bool faint);
    // This sequence as it came, or rebuilt when a parameter was lowered.
    void pass_sequence(const char* next);

    void flush_to(const char* end);
    std::uint32_t param(int i) const { return i < param_count() ? values_[i] : 0; }
    bool param_missing(int i) const { return i >= param_count() || missing_[i]; }
    int param_count() const { return separators_ + 1; }
    // The first `count` parameters, lowered to kMaxParamValue where needed.
    std::string rebuilt_csi(int count, char final) const;
    // Parameters [first, end) with the separators between them, lowered.
    void append_params(std::string& out, int first, int end) const;
    // The end of the SGR attribute that starts at parameter i: with its
    // sub-parameters, or a colour with its colour space and components.
    int sgr_group_end(int i) const;

    FilterSink& sink_;
    TerminalModes& modes_;

    State state_ = State::Ground;
    const char* run_ = nullptr;        // start of input not yet handed on
    const char* seq_begin_ = nullptr;  // where the sequence began, while it is in the current input
    std::string seq_;                  // the sequence so far
    bool seq_overlong_ = false;

    // Control sequence parameters.
    CsiPhase phase_ = CsiPhase::Leader;
    int separators_ = 0;
    std::array<std::uint32_t, kMaxKeptParams + 1> values_{};
    std::array<bool, kMaxKeptParams + 1> missing_{};
    std::array<bool, kMaxKeptParams + 1> sub_{};  // followed by ':'
    std::string leaders_;
    std::string intermediates_;
    // A parameter is lowered to kMaxParamValue, or some are left out: the
    // sequence is handed on rebuilt, never as it came.
    bool rebuild_ = false;
    int osc_digits_ = 0;
    std::uint32_t osc_command_ = 0;
    bool control_string_ = false;  // the string is a DCS
    std::string clipboard_;        // an OSC 52 request so far
    bool clipboard_too_large_ = false;

    std::string pending_utf8_;  // the start of a UTF-8 sequence cut by the end of a read
    int combining_run_ = 0;

    bool faint_ = false;
    bool cursor_saved_ = false;
    bool saved_faint_ = false;
    bool left_right_margins_ = false;
    bool synchronized_ = false;
};

}  // namespace skelvane::terminal
