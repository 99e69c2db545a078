// The real script over an exec channel of the sshd fixture, which runs on
// this machine: what it reports must match what this machine says locally.
#include "monitor/script.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/text.hpp"
#include "fixtures/ssh_engine.hpp"
#include "monitor/figures.hpp"
#include "monitor/parse_metrics.hpp"
#include "ssh/exec.hpp"

namespace skelvane::testing {
namespace {

using monitor::MetricsSample;

TEST(MonitorScript, IsElevenLinesOf483Bytes) {
    using monitor::MONITOR_SCRIPT;
    EXPECT_EQ(MONITOR_SCRIPT.size(), 483u);
    EXPECT_EQ(std::count(MONITOR_SCRIPT.begin(), MONITOR_SCRIPT.end(), '\n'), 10);
    EXPECT_EQ(MONITOR_SCRIPT.find('\r'), std::string_view::npos);
    EXPECT_TRUE(MONITOR_SCRIPT.starts_with("echo @@cpu; head -n1 /proc/stat\n"));
    EXPECT_NE(
        MONITOR_SCRIPT.find("\necho @@procs; for p in /proc/[0-9]*; do cat \"$p/stat\" 2>/dev/null; echo; done\n"),
        std::string_view::npos);
    EXPECT_TRUE(MONITOR_SCRIPT.ends_with("\necho @@end"));
}

// A child of the test that renames itself and either spins or sleeps until
// the test ends. Only system calls run in the child.
class NamedChild {
public:
    NamedChild(const char* name, bool spin) {
        pid_ = fork();
        if (pid_ != 0) return;
        prctl(PR_SET_NAME, name);
        if (!spin) {
            for (;;) pause();
        }
        // Ahead of the builds that share this machine, so it gets a whole core.
        setpriority(PRIO_PROCESS, 0, -10);
        for (;;) asm volatile("" ::: "memory");
    }
    ~NamedChild() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

std::string local(std::vector<std::string> argv) { return std::string(trim_white_space(run_program(argv).output)); }

std::uint64_t local_mem_total_kb() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    while (meminfo >> key >> value) {
        if (key == "MemTotal:") return value;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

std::set<std::uint32_t> local_pids() {
    std::set<std::uint32_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) pids.insert(std::stoul(name));
    }
    return pids;
}

struct MonitorScriptRun : ConnectedTest {
    void SetUp() override { ASSERT_TRUE(connect()); }

    MetricsSample sample() {
        auto output = harness.run(ssh::exec_command(*session, std::string(monitor::MONITOR_SCRIPT)));
        EXPECT_TRUE(output) << output.error().render();
        if (!output) return {};
        auto parsed = monitor::parse_metrics(decode_utf8_lossy(output->output));
        EXPECT_TRUE(parsed) << parsed.error();
        return parsed ? *parsed : MetricsSample{};
    }
};

TEST_F(MonitorScriptRun, ReportsThisMachine) {
    // A name that would reopen the net section if its line feeds were taken
    // as line ends, and then swallow every process after it.
    NamedChild crafted("\n@@net\nx:", false);
    auto alive_before = local_pids();
    auto s = sample();
    auto alive_after = local_pids();

    EXPECT_EQ(std::to_string(s.cores), local({"nproc", "--all"}));
    EXPECT_EQ(s.hostname, local({"hostname"}));
    EXPECT_EQ(s.os, local({"uname", "-sr"}));
    EXPECT_EQ(std::to_string(s.page_size), local({"getconf", "PAGESIZE"}));
    EXPECT_EQ(s.mem_total_kb, local_mem_total_kb());
    EXPECT_GT(s.cpu_total, 0u);
    EXPECT_GT(s.uptime_secs, 0);
    EXPECT_TRUE(std::any_of(s.disks.begin(), s.disks.end(), [](const auto& d) { return d.mount == "/"; }));

    std::set<std::uint32_t> listed;
    for (const auto& proc : s.procs) listed.insert(proc.pid);
    for (auto pid : alive_before) {
        if (alive_after.contains(pid)) {
            EXPECT_TRUE(listed.contains(pid)) << "process " << pid << " is missing";
        }
    }
    auto found = std::find_if(s.procs.begin(), s.procs.end(),
                              [&](const auto& p) { return p.pid == static_cast<std::uint32_t>(crafted.pid()); });
    ASSERT_NE(found, s.procs.end());
    EXPECT_EQ(found->name, "␊@@net␊x:");
}

TEST_F(MonitorScriptRun, ABusyProcessTopsTheListAtAboutOneCore) {
    auto name = "skv-burn-" + std::to_string(getpid() % 100000);
    NamedChild burner(name.c_str(), true);
    auto previous = sample();
    // Condition, not time: the burner shows once one interval has passed
    // with it running; a few more tries cover a very busy machine, where it
    // gets well under a whole core.
    std::optional<monitor::ProcRow> row;
    for (int attempt = 0; attempt < 10 && !row; ++attempt) {
        auto next = sample();
        for (const auto& r : monitor::derive_metrics(previous, next, 1).top) {
            if (r.pid == static_cast<std::uint32_t>(burner.pid()) && r.cpu_percent > 20) row = r;
        }
        previous = std::move(next);
    }
    ASSERT_TRUE(row) << name << " never reached the top 8";
    EXPECT_EQ(row->name, name);
    // One thread is measured against one core: a wrong scale would read
    // tens of cores or a fraction of one. The bound leaves room for the
    // jitter between the script's reads of /proc/stat and of the process.
    EXPECT_LT(row->cpu_percent, 200);
    EXPECT_GT(row->rss_bytes, 0u);
}

}  // namespace
}  // namespace skelvane::testing
