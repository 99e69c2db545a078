/*
 * Hands free heap memory back to the system through glibc's malloc_trim.
 */
#include <malloc.h>

#include "platform/memory.hpp"

namespace skelvane::platform {

void release_free_memory() { malloc_trim(0); }

}  // namespace skelvane::platform
