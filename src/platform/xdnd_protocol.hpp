#pragma once
// The source side of XDND (freedesktop.org's drag-and-drop protocol,
// versions 3 to 5) without any X connection: the data of the client messages
// a source sends, the reading of those a target answers with, and the order
// in which a drag sends them. The X11 code (platform/linux/xdnd_source.cpp)
// finds the windows, sends what this machine asks for and feeds it what
// arrives. Window ids, atoms and times are the X protocol's 32-bit values
// carried in longs, as Xlib's client messages carry them.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skelvane::platform::xdnd {

using XId = unsigned long;
// data.l of a 32-bit client message.
using MessageData = std::array<long, 5>;

// The newest version this source speaks.
inline constexpr int kVersion = 5;
// The oldest one it still drops onto.
inline constexpr int kOldestVersion = 3;

// The version both sides speak, from the target's XdndAware value; absent
// for a target too old to drop onto.
std::optional<int> agreed_version(long target_version);

MessageData enter_data(XId source, int version, std::span<const XId> types);
// `x`, `y` are the pointer's root coordinates.
MessageData position_data(XId source, int x, int y, XId time, XId action);
MessageData leave_data(XId source);
MessageData drop_data(XId source, XId time);

struct Status {
    XId target = 0;
    bool accept = false;
    XId action = 0;
};
Status read_status(const MessageData& data);

struct Finished {
    XId target = 0;
    bool success = false;
};
// Before version 5 a target reports no outcome: a finish is a success.
Finished read_finished(const MessageData& data, int version);

enum class Kind : std::uint8_t { Enter, Position, Leave, Drop };

// One client message to send to `target`.
struct Outgoing {
    XId target = 0;
    Kind kind = Kind::Enter;
    MessageData data{};
    bool operator==(const Outgoing&) const = default;
};

// How long a target may take to answer the last position after the button
// was released, and to finish after a drop.
inline constexpr std::chrono::milliseconds kStatusLimit{1500};
inline constexpr std::chrono::milliseconds kFinishLimit{10000};

// One drag, from the pointer leaving the window to its end. Only the copy
// action is offered. Every call appends the messages to send, in order, to
// `out`.
class SourceMachine {
public:
    using Clock = std::chrono::steady_clock;
    enum class Phase : std::uint8_t {
        Dragging,   // following the pointer
        Releasing,  // button up: waiting for the answer to the last position
        Dropped,    // drop sent: waiting for the target to finish
        Done,
    };

    // `source` is the window that owns the selection and receives the
    // answers; `types` are the offered data types (at most 3 are listed in
    // the enter message).
    SourceMachine(XId source, XId copy_action, std::vector<XId> types);

    // The pointer is at root (x, y) over `target`, a window that speaks
    // `version` (target 0: over nothing that takes drops).
    void pointer(XId target, int version, int x, int y, XId time, std::vector<Outgoing>& out);
    void status(const MessageData& data, Clock::time_point now, std::vector<Outgoing>& out);
    void release(XId time, Clock::time_point now, std::vector<Outgoing>& out);
    // Escape, or the drag can go on no longer.
    void cancel(std::vector<Outgoing>& out);
    void finished(const MessageData& data);
    // Ends waits that took too long.
    void tick(Clock::time_point now, std::vector<Outgoing>& out);

    Phase phase() const { return phase_; }
    // The drop was sent, and the target finished it without reporting a
    // failure.
    bool delivered() const { return delivered_; }
    XId target() const { return target_; }

private:
    void send_position(std::vector<Outgoing>& out);
    void end_release(Clock::time_point now, std::vector<Outgoing>& out);

    XId source_;
    XId copy_action_;
    std::vector<XId> types_;
    Phase phase_ = Phase::Dragging;
    XId target_ = 0;
    int version_ = 0;
    bool awaiting_status_ = false;
    bool accepted_ = false;
    // A position not sent yet: only one waits for its answer at a time.
    bool position_pending_ = false;
    int x_ = 0;
    int y_ = 0;
    XId time_ = 0;
    bool delivered_ = false;
    Clock::time_point deadline_{};
};

}  // namespace skelvane::platform::xdnd
