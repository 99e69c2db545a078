#include "platform/xdnd_protocol.hpp"

#include <gtest/gtest.h>

namespace skelvane::platform::xdnd {
namespace {

constexpr XId SOURCE = 0x600001;
constexpr XId COPY = 301;
constexpr XId URI_LIST = 302;
constexpr XId A = 0x400010;
constexpr XId B = 0x500020;
using Clock = SourceMachine::Clock;
using Phase = SourceMachine::Phase;

TEST(Xdnd, MessageData) {
    const std::vector<XId> one{URI_LIST};
    const std::vector<XId> four{1, 2, 3, 4};
    struct Case {
        const char* what;
        MessageData data;
        MessageData expected;
    };
    const Case cases[] = {
        {"enter, one type", enter_data(SOURCE, 5, one), {long(SOURCE), 5l << 24, long(URI_LIST), 0, 0}},
        {"enter, more than three types: the list flag, three listed", enter_data(SOURCE, 4, four),
         {long(SOURCE), (4l << 24) | 1, 1, 2, 3}},
        {"position packs x high, y low", position_data(SOURCE, 1920, 7, 99, COPY),
         {long(SOURCE), 0, (1920l << 16) | 7, 99, long(COPY)}},
        {"position off the screen's origin is clamped", position_data(SOURCE, -5, 70000, 0, COPY),
         {long(SOURCE), 0, 0xFFFF, 0, long(COPY)}},
        {"leave", leave_data(SOURCE), {long(SOURCE), 0, 0, 0, 0}},
        {"drop carries the time", drop_data(SOURCE, 1234), {long(SOURCE), 0, 1234, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.data, c.expected) << c.what;
}

TEST(Xdnd, AnswersAndVersions) {
    const Status accepted = read_status({long(A), 3, 0, 0, long(COPY)});
    EXPECT_EQ(accepted.target, A);
    EXPECT_TRUE(accepted.accept);
    EXPECT_EQ(accepted.action, COPY);
    EXPECT_FALSE(read_status({long(A), 2, 0, 0, 0}).accept);
    // A sign-extended id from a 64-bit long still names the window.
    EXPECT_EQ(read_status({-1, 1, 0, 0, 0}).target, 0xFFFFFFFFul);

    EXPECT_TRUE(read_finished({long(A), 0, 0, 0, 0}, 4).success) << "before 5 a finish is a success";
    EXPECT_FALSE(read_finished({long(A), 0, 0, 0, 0}, 5).success);
    EXPECT_TRUE(read_finished({long(A), 1, long(COPY), 0, 0}, 5).success);

    EXPECT_EQ(agreed_version(2), std::nullopt);
    EXPECT_EQ(agreed_version(3), 3);
    EXPECT_EQ(agreed_version(5), 5);
    EXPECT_EQ(agreed_version(9), 5);
}

MessageData status_of(XId target, bool accept) { return {long(target), accept ? 1 : 0, 0, 0, long(COPY)}; }
MessageData finished_of(XId target, bool ok) { return {long(target), ok ? 1 : 0, long(COPY), 0, 0}; }

std::vector<Kind> kinds(const std::vector<Outgoing>& out, XId target) {
    std::vector<Kind> seen;
    for (const auto& message : out) {
        EXPECT_EQ(message.target, target);
        seen.push_back(message.kind);
    }
    return seen;
}

struct Drag {
    SourceMachine machine{SOURCE, COPY, {URI_LIST}};
    Clock::time_point now = Clock::now();
    std::vector<Outgoing> out;

    std::vector<Outgoing> take() { return std::exchange(out, {}); }
    void move(XId target, int x = 10, int y = 20) { machine.pointer(target, 5, x, y, 7, out); }
    void status(XId target, bool accept) { machine.status(status_of(target, accept), now, out); }
    void release() { machine.release(8, now, out); }
};

TEST(XdndSource, ADropOntoATargetThatAccepts) {
    Drag d;
    d.move(A, 100, 200);
    auto sent = d.take();
    EXPECT_EQ(kinds(sent, A), (std::vector{Kind::Enter, Kind::Position}));
    EXPECT_EQ(sent[1].data, position_data(SOURCE, 100, 200, 7, COPY));

    // One position waits for its answer at a time; the newest follows it.
    d.move(A, 101, 201);
    d.move(A, 102, 202);
    EXPECT_TRUE(d.take().empty());
    d.status(A, true);
    sent = d.take();
    ASSERT_EQ(kinds(sent, A), std::vector{Kind::Position});
    EXPECT_EQ(sent[0].data, position_data(SOURCE, 102, 202, 7, COPY));
    d.status(A, true);
    EXPECT_TRUE(d.take().empty());

    d.release();
    sent = d.take();
    ASSERT_EQ(kinds(sent, A), std::vector{Kind::Drop});
    EXPECT_EQ(sent[0].data, drop_data(SOURCE, 8));
    EXPECT_EQ(d.machine.phase(), Phase::Dropped);
    d.machine.finished(finished_of(B, true));
    EXPECT_EQ(d.machine.phase(), Phase::Dropped) << "another window's finish";
    d.machine.finished(finished_of(A, true));
    EXPECT_EQ(d.machine.phase(), Phase::Done);
    EXPECT_TRUE(d.machine.delivered());
}

TEST(XdndSource, MovingToAnotherWindowLeavesTheFirst) {
    Drag d;
    d.move(A);
    d.status(A, true);
    d.take();
    d.move(B);
    auto sent = d.take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Outgoing{A, Kind::Leave, leave_data(SOURCE)}));
    EXPECT_EQ(sent[1].target, B);
    EXPECT_EQ(sent[1].kind, Kind::Enter);
    EXPECT_EQ(sent[2].kind, Kind::Position);
    // A late answer of the first window changes nothing.
    d.status(A, true);
    d.move(0);
    EXPECT_EQ(kinds(d.take(), B), std::vector{Kind::Leave});
    d.release();
    EXPECT_TRUE(d.take().empty());
    EXPECT_EQ(d.machine.phase(), Phase::Done);
    EXPECT_FALSE(d.machine.delivered());
}

TEST(XdndSource, ReleaseWaitsForTheAnswerToTheLastPosition) {
    struct Case {
        const char* what;
        bool accept;
        std::vector<Kind> after_answer;
        Phase phase;
    };
    const Case cases[] = {
        {"accepted: drop", true, {Kind::Drop}, Phase::Dropped},
        {"refused: leave", false, {Kind::Leave}, Phase::Done},
    };
    for (const Case& c : cases) {
        Drag d;
        d.move(A);
        d.take();
        d.release();
        EXPECT_TRUE(d.take().empty()) << c.what;
        EXPECT_EQ(d.machine.phase(), Phase::Releasing) << c.what;
        d.status(A, c.accept);
        EXPECT_EQ(kinds(d.take(), A), c.after_answer) << c.what;
        EXPECT_EQ(d.machine.phase(), c.phase) << c.what;
    }

    // The button went up where no position was asked yet: that one is asked first.
    Drag d;
    d.move(A, 1, 1);
    d.move(A, 50, 60);
    d.release();
    d.take();
    d.status(A, false);
    auto sent = d.take();
    ASSERT_EQ(kinds(sent, A), std::vector{Kind::Position});
    EXPECT_EQ(sent[0].data, position_data(SOURCE, 50, 60, 8, COPY));
    d.status(A, true);
    EXPECT_EQ(kinds(d.take(), A), std::vector{Kind::Drop});
}

TEST(XdndSource, SilentTargetsAndEscapeEndTheDrag) {
    // No answer after the release: leave once the limit has passed.
    Drag silent;
    silent.move(A);
    silent.release();
    silent.take();
    silent.machine.tick(silent.now + kStatusLimit / 2, silent.out);
    EXPECT_TRUE(silent.take().empty());
    silent.machine.tick(silent.now + kStatusLimit, silent.out);
    EXPECT_EQ(kinds(silent.take(), A), std::vector{Kind::Leave});
    EXPECT_EQ(silent.machine.phase(), Phase::Done);

    // No finish after the drop: given up without a message.
    Drag unfinished;
    unfinished.move(A);
    unfinished.status(A, true);
    unfinished.release();
    unfinished.take();
    unfinished.machine.tick(unfinished.now + kFinishLimit, unfinished.out);
    EXPECT_TRUE(unfinished.take().empty());
    EXPECT_EQ(unfinished.machine.phase(), Phase::Done);
    EXPECT_FALSE(unfinished.machine.delivered());

    // A version 5 target that reports a failure.
    Drag failed;
    failed.move(A);
    failed.status(A, true);
    failed.release();
    failed.machine.finished(finished_of(A, false));
    EXPECT_EQ(failed.machine.phase(), Phase::Done);
    EXPECT_FALSE(failed.machine.delivered());

    // Escape over a target leaves it; nothing is sent afterwards.
    Drag escaped;
    escaped.move(A);
    escaped.take();
    escaped.machine.cancel(escaped.out);
    EXPECT_EQ(kinds(escaped.take(), A), std::vector{Kind::Leave});
    escaped.move(B);
    escaped.release();
    EXPECT_TRUE(escaped.take().empty());
    EXPECT_EQ(escaped.machine.phase(), Phase::Done);
}

}  // namespace
}  // namespace skelvane::platform::xdnd
