#include "platform/xdnd_protocol.hpp"

#include <algorithm>

namespace skelvane::platform::xdnd {
namespace {

long as_long(XId value) { return static_cast<long>(value); }
XId as_id(long value) { return static_cast<XId>(value) & 0xFFFFFFFFul; }

}  // namespace

std::optional<int> agreed_version(long target_version) {
    if (target_version < kOldestVersion) return std::nullopt;
    return static_cast<int>(std::min<long>(target_version, kVersion));
}

MessageData enter_data(XId source, int version, std::span<const XId> types) {
    MessageData data{as_long(source), static_cast<long>(version) << 24, 0, 0, 0};
    // More than three types: the target reads them from XdndTypeList.
    if (types.size() > 3) data[1] |= 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(types.size(), 3); ++i) data[2 + i] = as_long(types[i]);
    return data;
}

MessageData position_data(XId source, int x, int y, XId time, XId action) {
    const long packed = (static_cast<long>(std::clamp(x, 0, 0xFFFF)) << 16) | std::clamp(y, 0, 0xFFFF);
    return {as_long(source), 0, packed, as_long(time), as_long(action)};
}

MessageData leave_data(XId source) { return {as_long(source), 0, 0, 0, 0}; }

MessageData drop_data(XId source, XId time) { return {as_long(source), 0, as_long(time), 0, 0}; }

Status read_status(const MessageData& data) { return {as_id(data[0]), (data[1] & 1) != 0, as_id(data[4])}; }

Finished read_finished(const MessageData& data, int version) {
    return {as_id(data[0]), version < 5 || (data[1] & 1) != 0};
}

SourceMachine::SourceMachine(XId source, XId copy_action, std::vector<XId> types)
    : source_(source), copy_action_(copy_action), types_(std::move(types)) {}

void SourceMachine::send_position(std::vector<Outgoing>& out) {
    out.push_back({target_, Kind::Position, position_data(source_, x_, y_, time_, copy_action_)});
    awaiting_status_ = true;
    position_pending_ = false;
}

void SourceMachine::pointer(XId target, int version, int x, int y, XId time, std::vector<Outgoing>& out) {
    if (phase_ != Phase::Dragging) return;
    x_ = x;
    y_ = y;
    time_ = time;
    if (target != target_) {
        if (target_ != 0) out.push_back({target_, Kind::Leave, leave_data(source_)});
        target_ = target;
        version_ = version;
        awaiting_status_ = accepted_ = false;
        if (target_ == 0) return;
        out.push_back({target_, Kind::Enter, enter_data(source_, version_, types_)});
        send_position(out);
        return;
    }
    if (target_ == 0) return;
    if (awaiting_status_)
        position_pending_ = true;
    else
        send_position(out);
}

void SourceMachine::status(const MessageData& data, Clock::time_point now, std::vector<Outgoing>& out) {
    const Status answer = read_status(data);
    if (target_ == 0 || answer.target != target_ || !awaiting_status_) return;
    awaiting_status_ = false;
    accepted_ = answer.accept;
    if (phase_ == Phase::Dragging) {
        if (position_pending_) send_position(out);
    } else if (phase_ == Phase::Releasing) {
        // The answer to an older position: the one where the button went up
        // still has to be asked.
        if (position_pending_)
            send_position(out);
        else
            end_release(now, out);
    }
}

void SourceMachine::release(XId time, Clock::time_point now, std::vector<Outgoing>& out) {
    if (phase_ != Phase::Dragging) return;
    if (time != 0) time_ = time;
    if (target_ == 0) {
        phase_ = Phase::Done;
        return;
    }
    phase_ = Phase::Releasing;
    deadline_ = now + kStatusLimit;
    if (awaiting_status_) return;
    if (position_pending_)
        send_position(out);
    else
        end_release(now, out);
}

void SourceMachine::end_release(Clock::time_point now, std::vector<Outgoing>& out) {
    if (!accepted_) {
        out.push_back({target_, Kind::Leave, leave_data(source_)});
        phase_ = Phase::Done;
        return;
    }
    out.push_back({target_, Kind::Drop, drop_data(source_, time_)});
    phase_ = Phase::Dropped;
    deadline_ = now + kFinishLimit;
}

void SourceMachine::cancel(std::vector<Outgoing>& out) {
    if (phase_ == Phase::Done) return;
    // After the drop the target owns the outcome; it is only not waited for.
    if (phase_ != Phase::Dropped && target_ != 0) out.push_back({target_, Kind::Leave, leave_data(source_)});
    phase_ = Phase::Done;
}

void SourceMachine::finished(const MessageData& data) {
    const Finished finish = read_finished(data, version_);
    if (phase_ != Phase::Dropped || finish.target != target_) return;
    delivered_ = finish.success;
    phase_ = Phase::Done;
}

void SourceMachine::tick(Clock::time_point now, std::vector<Outgoing>& out) {
    if ((phase_ == Phase::Releasing || phase_ == Phase::Dropped) && now >= deadline_) cancel(out);
}

}  // namespace skelvane::platform::xdnd
