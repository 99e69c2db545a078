#include "ssh/forwarded_channels.hpp"

#include <libssh/server.h>

#include "core/log.hpp"
#include "ssh/connection.hpp"

namespace skelvane::ssh {

void RefusedChannels::note(std::uint32_t port) {
    ++count_;
    if (count_ == 1) {
        log::ssh()->warn("входящее соединение на непробрасываемый порт {}", port);
        return;
    }
    std::uint64_t tenfold = 10;
    while (tenfold < count_) tenfold *= 10;
    if (tenfold == count_)
        log::ssh()->warn("отклонено входящих соединений на непробрасываемые порты: {} (последнее на порт {})", count_,
                         port);
}

void open_forwarded_channel(Connection& connection, const ClientHandler& handler, RefusedChannels& refused,
                            ssh_message request) {
    const auto port = static_cast<std::uint32_t>(ssh_message_channel_request_open_destination_port(request));
    // A copy of the callback, so a forward stopped meanwhile still gets the
    // channel that was routed to it.
    RemoteForwardFn callback = handler.remote_forwards->find(port);
    if (!callback) {
        refused.note(port);
        ssh_message_reply_default(request);
        return;
    }
    const char* originator = ssh_message_channel_request_open_originator(request);
    const auto originator_port = static_cast<std::uint32_t>(ssh_message_channel_request_open_originator_port(request));
    ssh_channel channel = ssh_message_channel_request_open_reply_accept(request);
    if (!channel) return;
    (*callback)(Channel(connection.shared_from_this(), connection.adopt_channel(channel)), originator ? originator : "",
                originator_port);
}

}  // namespace skelvane::ssh
