#pragma once
#include <string>

namespace skelvane::monitor {

// "{d} д {h} ч {m} мин", "{h} ч {m} мин" or "{m} мин" in the current
// language, from whole seconds (negative or NaN counts as 0).
std::string format_uptime(double seconds);

}  // namespace skelvane::monitor
