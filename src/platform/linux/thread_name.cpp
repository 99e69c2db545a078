/*
 * Names the calling thread within the kernel's length limit.
 */
#include <pthread.h>

#include <string>

#include "platform/thread_name.hpp"

namespace skelvane::platform {

void name_this_thread(std::string_view name) {
    // Linux takes 15 bytes plus the terminator; a longer name would fail with ERANGE.
    std::string kept(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace skelvane::platform
