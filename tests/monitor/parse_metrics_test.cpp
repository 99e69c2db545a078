/*
 * Feeds parse_metrics text in the shape of the monitor script's output: sections opened by
 * "@@name" lines, each holding raw system figures. A sample needs a "cpu " line in the cpu
 * section; other broken parts fall back to defaults or are skipped. The tests therefore put their
 * section behind a good cpu line with with_cpu, build process records with stat_line and unwrap
 * the result with parsed. Error texts follow the interface language, which is shared state that a
 * test must restore.
 */
#include "monitor/parse_metrics.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::monitor {
namespace {

// Total 100 + 0 + 50 + 800 + 40 + 0 + 10 + 0 = 1000, idle 800 + 40 = 840. The closing line feed
// lets the appended text start with a marker.
constexpr std::string_view kCpu = "@@cpu\ncpu  100 0 50 800 40 0 10 0 0 0\n";

std::string with_cpu(std::string_view rest) { return std::string(kCpu) + std::string(rest); }

// For input that must parse. A failure is recorded and an empty sample returned, so the caller's
// checks still run without reading a missing value.
MetricsSample parsed(std::string_view output) {
    auto sample = parse_metrics(output);
    EXPECT_TRUE(sample) << sample.error();
    return sample ? *sample : MetricsSample{};
}

// A /proc/<pid>/stat line: utime 7, stime 3, rss as given.
std::string stat_line(std::uint32_t pid, std::string_view name, std::string_view rss = "25") {
    // Counted after the closing bracket, utime and stime are words 12 and 13 and rss is word 22,
    // so each such process has 7 + 3 = 10 ticks. The line feed at the end is part of the record;
    // many tests add another to leave a blank line between records.
    return std::to_string(pid) + " (" + std::string(name) + ") S 1 1 1 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 1 0 50 " +
           "1000000 " + std::string(rss) + " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

TEST(ParseMetrics, SplitsSectionsTheWayTheScriptPrintsThem) {
    // A login banner before the first marker, CR LF line ends, a marker
    // with spaces, blank lines, a repeated section and one without a name.
    auto sample = parsed(
        "Welcome to the server\r\nMemTotal: 999 kB\r\n"
        "@@cpu\r\ncpu  100 0 50 800 40 0 10 0 0 0\r\n"
        "@@  mem \r\nMemTotal:       8000000 kB\r\n\r\n   \r\n"
        "@@\nMemAvailable: 1 kB\n"
        "@@host\nbox\n"
        "@@mem\nMemAvailable:   2000000 kB\n"
        "@@end\nMemTotal: 5 kB");
    EXPECT_EQ(sample.cpu_total, 1000u);
    EXPECT_EQ(sample.cpu_idle, 840u);
    // The total comes from the first mem section and the available figure from the second, so a
    // repeated section continues the earlier one. The 5 kB after "@@end" must not replace the
    // total.
    EXPECT_EQ(sample.mem_total_kb, 8000000u);
    EXPECT_EQ(sample.mem_available_kb, 2000000u);
    EXPECT_EQ(sample.hostname, "box");
}

TEST(ParseMetrics, OnlyAMissingCpuLineFailsAndSaysSoInTheInterfaceLanguage) {
    // The last literal is split after \x80 because the 'c' of "cpu" is a hex digit and would join
    // the escape. The length 13 keeps the zero byte at its start.
    std::vector<std::string> not_linux = {
        "",
        "garbage without markers\n",
        "@@cpu\n",
        "@@cpu\n\n  \n@@mem\nMemTotal: 1 kB\n",
        "@@cpu\ncpu0 1 2 3 4\n",                                // no space after "cpu"
        "@@cpu\nhead: cannot open '/proc/stat' for reading\n",  // BSD and friends
        "@@mem\ncpu  1 2 3 4\n",                                // right line, wrong section
        "cpu  1 2 3 4\n@@cpux\ncpu  1 2 3 4\n",
        decode_utf8_lossy(std::string("\x00\xff\xfe@@\x01\x80"
                                      "cpu\n\x9b\xc3",
                                      13)),
    };
    for (const auto& output : not_linux) {
        SCOPED_TRACE(output);
        auto sample = parse_metrics(output);
        ASSERT_FALSE(sample);
        EXPECT_EQ(sample.error(), "Монитор доступен только для Linux-серверов");
    }
    i18n::set_current_language(i18n::Language::English);
    auto english = parse_metrics("@@cpu\n");
    // Set back before the ASSERT, which would leave the test early and keep English for later
    // tests. The message was put into words during the parse, so it stays English.
    i18n::set_current_language(i18n::Language::Russian);
    ASSERT_FALSE(english);
    EXPECT_EQ(english.error(), "The monitor is only available for Linux servers");

    // Everything else garbled still parses, to the defaults.
    auto sample = parsed(
        "@@ cpu \ncpu \n@@mem\nMemTotal: lots\n@@load\nhigh\n@@uptime\n\n@@cores\nmany\n@@disk\n/ / /\n"
        "@@net\neth0: x\n@@page\nbig\n@@procs\n1 (init\n@@end\n");
    // "cpu " without a number is enough to count as Linux; its counters are then 0.
    EXPECT_EQ(sample.cpu_total, 0u);
    EXPECT_EQ(sample.cores, 1u);
    EXPECT_EQ(sample.page_size, 4096u);
    EXPECT_TRUE(sample.disks.empty());
    EXPECT_TRUE(sample.procs.empty());
    EXPECT_EQ(sample.load, (std::array<float, 3>{0, 0, 0}));
}

TEST(ParseMetrics, CpuCounters) {
    struct Case {
        std::string_view line;
        std::uint64_t total, idle;
    };
    // The total sums the first eight numbers that parse, and idle is the fourth plus the fifth.
    // Dropped words close the gap: "1 x 2 -3 3 +4 5" leaves 1 2 3 4 5, total 15 and idle 4 + 5 =
    // 9. A word of 2^64 fails, while a sum that passes the limit wraps: the largest value plus 1
    // gives 0.
    const Case cases[] = {
        {"cpu  100 0 50 800 40 0 10 0 0 0", 1000, 840},  // guest fields are not added again
        {"cpu 1 2 3", 6, 0},
        {"cpu 1 2 3 4", 10, 4},
        {"cpu 1 x 2 -3 3 +4 5", 15, 9},               // words that fail are dropped
        {"cpu 18446744073709551616 1 2 3 4", 10, 4},  // overflow fails the word
        {"cpu 18446744073709551615 1 0 0 0", 0, 0},   // the sum wraps
        {"cpu 1 1 1 1 1 1 1 1 1000 1000", 8, 2},
        {"cpu ", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto sample = parsed("@@cpu\n" + std::string(c.line) + "\n");
        EXPECT_EQ(sample.cpu_total, c.total);
        EXPECT_EQ(sample.cpu_idle, c.idle);
    }
}

TEST(ParseMetrics, MemoryLoadUptimeCoresPageAndHost) {
    auto sample = parsed(with_cpu(
        "@@mem\nMemTotal: 100 kB\nMemTotal 5 kB\nSwapTotal: -1 kB\nSwapFree:\nMemTotal: +200 kB\nSwapFree: 7 kB\n"
        "@@load\n0.52 +1.5 2.25e0 3/100 123\n@@uptime\n12345.67 99.1\n@@cores\n  16 \n@@page\n16384\n"
        "@@host\n  box.example \n Linux 6.1.0-18-amd64 \n"));
    // The later "+200" replaces 100, and the line without a colon is ignored. A negative or empty
    // value leaves the field as it was.
    EXPECT_EQ(sample.mem_total_kb, 200u);
    EXPECT_EQ(sample.swap_total_kb, 0u);
    EXPECT_EQ(sample.swap_free_kb, 7u);
    // The first three words are taken; the rest of the line is ignored.
    EXPECT_EQ(sample.load, (std::array<float, 3>{0.52f, 1.5f, 2.25f}));
    EXPECT_DOUBLE_EQ(sample.uptime_secs, 12345.67);
    EXPECT_EQ(sample.cores, 16u);
    EXPECT_EQ(sample.page_size, 16384u);
    // The first host line is the name and the second the system, both trimmed.
    EXPECT_EQ(sample.hostname, "box.example");
    EXPECT_EQ(sample.os, "Linux 6.1.0-18-amd64");

    // Words that are not finite numbers give 0, never NaN or infinity.
    auto broken = parsed(with_cpu("@@load\nnan inf -infinity\n@@uptime\nNaN\n@@cores\n0\n@@page\n0\n@@host\nbox\n"));
    EXPECT_EQ(broken.load, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(broken.uptime_secs, 0.0);
    // A core count of 0 is raised to 1.
    EXPECT_EQ(broken.cores, 1u);
    EXPECT_EQ(broken.page_size, 0u);  // a page size of 0 stays 0
    EXPECT_EQ(broken.os, "");

    struct Case {
        std::string_view load, uptime;
        float load1;
        double uptime_secs;
    };
    // One leading plus is accepted, a second sign is not. The whole word must be a number: reading
    // just the front of "1,5" would give 1, not 0. Negative values pass through unchanged.
    const Case cases[] = {
        {"1e39", "1e400", 0, 0},  // beyond the type: infinite, so 0
        {"-2.5", "-7", -2.5f, -7}, {"+-1", "--1", 0, 0}, {".5", "5.", 0.5f, 5}, {"0x10", "1,5", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        auto s = parsed(with_cpu("@@load\n" + std::string(c.load) + "\n@@uptime\n" + std::string(c.uptime) + "\n"));
        EXPECT_EQ(s.load[0], c.load1);
        EXPECT_EQ(s.uptime_secs, c.uptime_secs);
    }

    // With no sections besides cpu, the page size is 4096 and the core count 1.
    auto defaults = parsed(kCpu);
    EXPECT_EQ(defaults.page_size, 4096u);
    EXPECT_EQ(defaults.cores, 1u);
    EXPECT_EQ(defaults.hostname, "");
}

TEST(ParseMetrics, DisksPassTheFilterOncePerMountPoint) {
    // Words two and three are the total and the used size; the mount point is everything from word
    // six on, joined by single spaces, so "/mnt/my   disk" loses two of its spaces. A line is
    // dropped for its source name, its mount point, a zero size or a number that fails. The Docker
    // rule, unlike the one for "/dev", does not catch a longer name such as "/var/lib/dockerd".
    auto sample =
        parsed(with_cpu("@@disk\n"
                        "/dev/sda1 100 40 60 40% /\n"
                        "tmpfs 100 1 99 1% /run\n"
                        "udev 100 0 100 0% /dev\n"
                        "/dev/sdb1 200 100 100 50% /mnt/my   disk\n"
                        "/dev/sdc1 300 1 299 1% /\n"  // a second "/" : the first wins
                        "/dev/sdd1 0 0 0 - /empty\n"  // size 0
                        "/dev/sde1 10 x 10 0% /bad-used\n"
                        "/dev/sdf1 10 1 9 10% /devices\n"  // byte prefixes: "/dev" skips it too
                        "/dev/sdg1 10 1 9 10% /running\n"
                        "/dev/sdh1 10 1 9 10% /var/lib/docker/overlay\n"
                        "/dev/sdi1 10 1 9 10% /var/lib/dockerd\n"
                        "overlay 10 1 9 10% /etc/hosts\n"
                        "/dev/sdj1 10 1 9 10%\n"   // five words
                        "shmfs 10 1 9 10% /shm\n"  // exact names only
                        "df: /net/gone: Stale file handle\n"));
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> disks;
    // Flattened to tuples so that one comparison covers the values, the order and the absence of
    // extra disks.
    for (const auto& d : sample.disks) disks.emplace_back(d.mount, d.total_kb, d.used_kb);
    EXPECT_EQ(disks, (decltype(disks){
                         {"/", 100, 40}, {"/mnt/my disk", 200, 100}, {"/var/lib/dockerd", 10, 1}, {"/shm", 10, 1}}));
}

TEST(ParseMetrics, NetworkSumsEveryInterfaceButLoopback) {
    auto sample =
        parsed(with_cpu("@@net\n"
                        "  eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                        "    lo: 1000 2 3 4 5 6 7 8 9000 10 11 12 13 14 15 16\n"
                        " wlan0:10 x 20 30 40 50 60 70 80 90\n"  // "x" dropped: still nine numbers
                        " eth1: 1 2 3 4 5 6 7 8\n"               // eight numbers add nothing
                        "no colon 1 2 3 4 5 6 7 8 9\n"
                        "eth2: 18446744073709551615 0 0 0 0 0 0 0 1\n"));  // wraps
    // Received bytes are the first number after the colon and sent bytes the ninth. eth2 adds 2^64
    // - 1, which in wrapping arithmetic takes 1 away: 1 + 10 - 1 = 10. Sent bytes are 9 + 90 + 1 =
    // 100.
    EXPECT_EQ(sample.net_rx_bytes, 1u + 10u - 1u);
    EXPECT_EQ(sample.net_tx_bytes, 9u + 90u + 1u);
}

TEST(ParseMetrics, ProcessLines) {
    // A name may hold brackets and spaces or be empty. A negative rss becomes 0 and the process
    // stays, but a bad pid, a bad utime or too few words drops the record. 4294967296 is 2^32, one
    // more than a 32-bit pid can hold.
    auto sample = parsed(with_cpu(
        "@@procs\n" + stat_line(1, "systemd") + "\n" + stat_line(42, "my (odd) name") + "\n" +
        stat_line(7, "neg", "-5") + "\n" + stat_line(8, "") + "\n" +
        "9 (short) S 1 2 3\n"                                                                 // fewer than 22 words
        "x (named) S\n"                                                                       // no pid
        "10 (bad) S 1 1 1 0 -1 4194560 100 0 0 0 x 3 0 0 20 0 1 0 50 1000000 25\n"            // utime not a number
        "4294967296 (big) S 1 1 1 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 1 0 50 1000000 25\n" +  // pid beyond 32 bits
        stat_line(11, "ok") +
        "@@end\n" + stat_line(12, "after end")));
    std::vector<std::tuple<std::uint32_t, std::string, std::uint64_t, std::uint64_t>> procs;
    for (const auto& p : sample.procs) procs.emplace_back(p.pid, p.name, p.ticks, p.rss_pages);
    EXPECT_EQ(procs, (decltype(procs){{1, "systemd", 10, 25},
                                      {42, "my (odd) name", 10, 25},
                                      {7, "neg", 10, 0},
                                      {8, "", 10, 25},
                                      {11, "ok", 10, 25}}));
}

// A command name is printed raw and can hold line feeds (prctl): the record
// must stay one process and must not open sections of its own.
TEST(ParseMetrics, ProcessNamesWithLineFeedsStayInTheirRecord) {
    // A record may run over several lines while its name is still open, so markers inside a name
    // are text. Each control byte in a name becomes one visible symbol, the carriage return
    // included, so CR LF is not taken for a line end there. A name longer than 15 bytes ends the
    // attempt, and reading goes on with the following lines.
    auto sample = parsed(
        with_cpu("@@net\neth0: 100 2 3 4 5 6 7 8 900\n"
                 "@@procs\n" +
                 stat_line(5, "\n@@net\nx:") + "\n" +       // reopening net would add junk to the counters
                 stat_line(6, "a)\n@@end\nb") + "\n" +      // ")" and a false end inside the name
                 stat_line(7, "\r\n\n\t\x1b[31m") + "\n" +  // every byte a control
                 stat_line(8, "after") + "\n" + "9 (\nno name is this long\n" +
                 stat_line(10, "next") +                           // a broken record gives up its lines again
                 "11 (short) S 1 2 3\n" + stat_line(12, "bash") +  // cut short: never "short) S 1 2 3␊12 (bash"
                 stat_line(13, "fifteen\nletters") + stat_line(14, "sixteen\nletters!") +  // the kernel's 15 bytes
                 stat_line(15, "last") + "@@end\n@@net\n"));
    // Had the name of pid 5 reopened the net section, its "x:" line would have added the 1 that
    // follows the state letter, giving 101.
    EXPECT_EQ(sample.net_rx_bytes, 100u);
    EXPECT_EQ(sample.net_tx_bytes, 900u);
    std::vector<std::pair<std::uint32_t, std::string>> procs;
    for (const auto& p : sample.procs) procs.emplace_back(p.pid, p.name);
    // 9, 11 and 14 are missing, yet the process after each of them is found: a broken record must
    // not swallow its neighbour.
    EXPECT_EQ(procs, (decltype(procs){{5, "␊@@net␊x:"},
                                      {6, "a)␊@@end␊b"},
                                      {7, "␍␊␊␉␛[31m"},
                                      {8, "after"},
                                      {10, "next"},
                                      {12, "bash"},
                                      {13, "fifteen␊letters"},
                                      {15, "last"}}));
}

TEST(ParseMetrics, HostileOutputNeverCrashes) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(17);
    std::string noise(1 << 20, '\0');
    // More than one byte in eight is a line feed, which makes many short lines instead of a few
    // huge ones.
    for (auto& byte : noise) byte = static_cast<char>(random() % 8 == 0 ? '\n' : random());
    // Each seed opens a different section so that the noise lands in it; the last one leaves a
    // process name unclosed. Each text is also parsed behind a good cpu line, since without one
    // the parse ends in an error.
    for (std::string_view seed : {"", "@@procs\n", "@@disk\n", "@@net\n", "@@cpu\ncpu 1 2 3 4\n@@procs\n1 ("}) {
        auto text = decode_utf8_lossy(std::string(seed) + noise);
        (void)parse_metrics(text);
        (void)parse_metrics(with_cpu(text));
    }

    // A hundred thousand processes and megabytes of lines in other sections.
    std::string big = with_cpu("@@procs\n");
    for (std::uint32_t pid = 1; pid <= 100000; ++pid) big += stat_line(pid, "worker") + "\n";
    big += "@@end\n@@disk\n";
    // Mount points repeat after 1000 lines, so each comes 100 times and has to be kept once, while
    // all 100000 processes stay.
    for (int i = 0; i < 100000; ++i) big += "/dev/x 10 1 9 10% /m" + std::to_string(i % 1000) + "\n";
    auto sample = parsed(big);
    EXPECT_EQ(sample.procs.size(), 100000u);
    EXPECT_EQ(sample.disks.size(), 1000u);
}

}  // namespace
}  // namespace skelvane::monitor
