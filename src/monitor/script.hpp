#pragma once
// The shell script the sampler runs on the server in every cycle. Each
// section of its output opens with a marker line beginning "@@"; standard
// error is mixed into the same stream, so a failing command's message lands
// in the section where it occurred.
#include <string_view>

namespace skelvane::monitor {

inline constexpr std::string_view MONITOR_SCRIPT =
    "echo @@cpu; head -n1 /proc/stat\n"
    "echo @@mem; grep -E '^(MemTotal|MemAvailable|SwapTotal|SwapFree):' /proc/meminfo\n"
    "echo @@load; cat /proc/loadavg\n"
    "echo @@uptime; cat /proc/uptime\n"
    "echo @@cores; grep -c '^processor' /proc/cpuinfo\n"
    "echo @@disk; df -kP 2>/dev/null | tail -n +2\n"
    "echo @@net; tail -n +3 /proc/net/dev\n"
    "echo @@page; getconf PAGESIZE 2>/dev/null || echo 4096\n"
    "echo @@host; hostname; uname -sr\n"
    "echo @@procs; for p in /proc/[0-9]*; do cat \"$p/stat\" 2>/dev/null; echo; done\n"
    "echo @@end";

}  // namespace skelvane::monitor
