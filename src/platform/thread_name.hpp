#pragma once
// Names the calling thread as system tools (ps, top, debuggers) show it.
#include <string_view>

namespace skelvane::platform {

// At most 15 bytes are kept.
void name_this_thread(std::string_view name);

}  // namespace skelvane::platform
