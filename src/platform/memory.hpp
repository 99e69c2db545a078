#pragma once
// The process's own memory use.
namespace skelvane::platform {

// Gives the memory allocator's free pages back to the system: after a burst
// of allocations (baking fonts) the allocator keeps them otherwise, in the
// arena of the thread that made them.
void release_free_memory();

}  // namespace skelvane::platform
