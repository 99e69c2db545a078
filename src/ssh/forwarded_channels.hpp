#pragma once
// Channels the server opens for remote forwards ("forwarded-tcpip"), routed
// by the port the server reports as connected.
#include <libssh/libssh.h>

#include "ssh/connection_records.hpp"

namespace skelvane::ssh {

class Connection;

// Refused channels of one connection. A server may open thousands: the log
// gets the first, then the count at every tenfold (10, 100, 1000...).
class RefusedChannels {
public:
    void note(std::uint32_t port);
    std::uint64_t count() const { return count_; }

private:
    std::uint64_t count_ = 0;
};

// On the connection's strand. A registered port gets the accepted channel
// through its callback; any other port is refused and noted in `refused`.
void open_forwarded_channel(Connection& connection, const ClientHandler& handler, RefusedChannels& refused,
                            ssh_message request);

}  // namespace skelvane::ssh
