#include "platform/memory.hpp"

#include <malloc.h>

namespace skelvane::platform {

void return_free_memory() { malloc_trim(0); }

}  // namespace skelvane::platform
