/*
 * Draws random bytes from the kernel and builds version 4 UUIDs from them, ending the process when
 * the kernel refuses.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "platform/random.hpp"

namespace skelvane::platform {

void fill_random(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n > 0) {
            // getrandom may deliver less than was asked, so the loop goes on behind what it has.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::abort();
        }
    }
}

Uuid random_uuid() {
    std::array<std::uint8_t, 16> bytes;
    fill_random(bytes);
    return Uuid::version4(bytes);
}

}  // namespace skelvane::platform
