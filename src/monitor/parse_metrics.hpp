#pragma once
// The monitor script's output as a sample. Pure; runs on an I/O thread.
#include <expected>
#include <string>
#include <string_view>

#include "monitor/metrics_sample.hpp"

namespace skelvane::monitor {

// `output` is the script's output decoded as UTF-8. Every section degrades
// to its default when missing or garbled; the one failure is output that is
// not from a Linux server (no "cpu " line first in the cpu section), given
// as "Монитор доступен только для Linux-серверов" in the current language.
std::expected<MetricsSample, std::string> parse_metrics(std::string_view output);

}  // namespace skelvane::monitor
