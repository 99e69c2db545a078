#pragma once
// The process's own memory.

namespace skelvane::platform {

// Gives the allocator's free pages back to the system, in every thread's
// arena: baking fonts on a thread of their own leaves tens of MB free but
// resident in that thread's arena until then.
void return_free_memory();

}  // namespace skelvane::platform
