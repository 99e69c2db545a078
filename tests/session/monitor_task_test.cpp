#include "session/monitor_task.hpp"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "core/text.hpp"
#include "fixtures/app_events.hpp"
#include "fixtures/ssh_engine.hpp"
#include "monitor/metrics_sample.hpp"

namespace skelvane::testing {
namespace {

using namespace std::chrono_literals;
using session::events::MonitorSample;

struct MonitorSampling : ConnectedTest {
    void SetUp() override { ASSERT_TRUE(connect()); }

    std::future<void> spawn(session::MonitorOptions options) {
        return asio::co_spawn(harness.runtime().executor(),
                              session::monitor_sample_task(events.sink(), running, session, std::move(options)),
                              asio::use_future);
    }

    // The next sample, if one comes in time; other events are not expected.
    std::optional<MonitorSample> next_sample(std::chrono::milliseconds timeout = 60s) {
        auto message = events.next_message(timeout);
        if (!message) return std::nullopt;
        auto* sample = std::get_if<MonitorSample>(&message->event);
        EXPECT_TRUE(sample) << "event kind " << message->event.index();
        if (!sample) return std::nullopt;
        return std::move(*sample);
    }

    // The monitor script's first and host sections: a run in a few milliseconds.
    static session::MonitorOptions quick() {
        session::MonitorOptions options;
        options.command = "echo @@cpu; head -n1 /proc/stat; echo @@host; hostname";
        options.period = 20ms;
        return options;
    }

    AppEvents events;
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(MonitorSampling, ReportsEachRunStampedOnArrivalUntilStopped) {
    auto before = std::chrono::steady_clock::now();
    auto done = spawn(quick());
    auto first = next_sample();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->result) << first->result.error();
    EXPECT_EQ((*first->result)->hostname, std::string(trim_white_space(run_program({"hostname"}).output)));
    EXPECT_GE(first->arrived_at, before);
    EXPECT_LE(first->arrived_at, std::chrono::steady_clock::now());
    auto first_at = first->arrived_at;
    first.reset();

    auto second = next_sample();
    ASSERT_TRUE(second);
    EXPECT_GT(second->arrived_at, first_at);

    // Leaving the view: the run under way may still report, then the task ends.
    running->store(false);
    second.reset();
    ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
    int after_stop = 0;
    while (events.next_message(0ms)) ++after_stop;
    EXPECT_LE(after_stop, 1);
}

// One sample at most waits for the interface: while it is not taken, no
// further run starts.
TEST_F(MonitorSampling, WaitsForTheInterfaceToTakeEachSample) {
    auto done = spawn(quick());
    auto held = next_sample();
    ASSERT_TRUE(held);
    EXPECT_FALSE(events.next_message(1s));  // 50 periods
    held.reset();
    EXPECT_TRUE(next_sample());
    running->store(false);
    while (done.wait_for(10ms) != std::future_status::ready) events.next_message(10ms);
}

TEST_F(MonitorSampling, ARunPastTheTimeLimitFailsAndTheNextStartsAfresh) {
    // The first run hangs like df on a dead network mount; later ones answer.
    auto marker = std::filesystem::temp_directory_path() / ("skv-monitor-" + std::to_string(getpid()));
    std::filesystem::remove(marker);
    auto options = quick();
    options.time_limit = 1s;
    options.command = "if [ -e '" + marker.string() + "' ]; then echo @@cpu; head -n1 /proc/stat; else touch '" +
                      marker.string() + "'; sleep 60; fi";
    auto done = spawn(options);
    auto hung = next_sample();
    ASSERT_TRUE(hung);
    ASSERT_FALSE(hung->result);
    EXPECT_EQ(hung->result.error(), "сервер не ответил за 1 с");
    hung.reset();
    auto answered = next_sample();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->result) << answered->result.error();
    running->store(false);
    answered.reset();
    while (done.wait_for(10ms) != std::future_status::ready) events.next_message(10ms);
    std::filesystem::remove(marker);
}

// Every event until the task has ended.
std::vector<MonitorSample> samples_until(std::future<void>& done, AppEvents& events) {
    std::vector<MonitorSample> samples;
    auto take = [&](std::chrono::milliseconds wait) {
        auto message = events.next_message(wait);
        if (!message) return false;
        samples.push_back(std::get<MonitorSample>(std::move(message->event)));
        samples.back().taken = {};  // as the interface would, so the sampler goes on
        return true;
    };
    while (done.wait_for(0ms) != std::future_status::ready) take(100ms);
    while (take(0ms)) {
    }
    return samples;
}

TEST_F(MonitorSampling, ADroppedConnectionGivesOneErrorAndEndsTheSampler) {
    auto done = spawn(quick());
    auto first = next_sample();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->result);
    sshd.stop();
    first.reset();

    auto samples = samples_until(done, events);
    ASSERT_FALSE(samples.empty());
    EXPECT_FALSE(samples.back().result);
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](const auto& s) { return !s.result; }), 1);
    EXPECT_TRUE(running->load());  // it ended on its own
}

// A run cut by the drop has printed its cpu line but never finished: that is
// the error, not a sample.
TEST_F(MonitorSampling, ARunCutByTheDropIsNoSample) {
    auto sleep = "sleep 60." + std::to_string(getpid());
    auto options = quick();
    options.command = "echo @@cpu; head -n1 /proc/stat; " + sleep;
    auto done = spawn(options);
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         run_program({"pgrep", "-f", "^" + sleep + "$"}).status != 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
    }
    sshd.stop();

    auto samples = samples_until(done, events);
    ASSERT_EQ(samples.size(), 1u);
    ASSERT_FALSE(samples[0].result);
    EXPECT_EQ(samples[0].result.error(), "Соединение закрыто");
}

TEST_F(MonitorSampling, TheSessionStartsOneSamplerAndStopsIt) {
    session::MonitorSampler sampler;
    sampler.start(harness.runtime().executor(), events.sink(), nullptr, quick());
    EXPECT_FALSE(sampler.started());  // not connected

    sampler.start(harness.runtime().executor(), events.sink(), session, quick());
    sampler.start(harness.runtime().executor(), events.sink(), session, quick());
    EXPECT_TRUE(sampler.started());
    EXPECT_EQ(session.use_count(), 2);  // the test's and one sampler's
    EXPECT_TRUE(next_sample());

    sampler.stop();
    EXPECT_FALSE(sampler.started());
    // The sampler lets go of the connection once it has ended.
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         session.use_count() > 1 && std::chrono::steady_clock::now() < deadline;) {
        events.next_message(10ms);
    }
    EXPECT_EQ(session.use_count(), 1);

    // A sampler dropped without a stop ends its task all the same.
    std::optional<session::MonitorSampler> dropped(std::in_place);
    dropped->start(harness.runtime().executor(), events.sink(), session, quick());
    EXPECT_TRUE(next_sample());
    dropped.reset();
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         session.use_count() > 1 && std::chrono::steady_clock::now() < deadline;) {
        events.next_message(10ms);
    }
    EXPECT_EQ(session.use_count(), 1);
}

}  // namespace
}  // namespace skelvane::testing
