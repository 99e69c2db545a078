/*
 * Moves a file's bytes through a queue of outstanding requests, oldest at the front. Both
 * directions add requests at the back and wait only for the front one, so results are handled in
 * file order whatever order the replies arrive in. The reader refills the queue and then hands one
 * piece to `consume`; the writer cuts chunks from `next_chunk` into pieces and settles the front
 * request when the queue is full. An error from any step ends the transfer at once, leaving the
 * queue unsettled.
 */
#include "sftp/pipeline.hpp"

#include <algorithm>
#include <deque>
#include <string_view>

#include "sftp/client.hpp"

namespace skelvane::sftp {
namespace {

struct Slot {
    std::uint64_t offset;
    std::uint32_t length;
    PendingReply reply;
};

}  // namespace

asio::awaitable<Status> read_pipelined(RemoteFile& file, std::optional<std::uint64_t> size_hint, CheckFn check,
                                       std::function<asio::awaitable<Status>(std::string)> consume) {
    const std::uint32_t length = file.client().limits().read_length;
    std::deque<Slot> in_flight;
    std::uint64_t next = 0;
    for (;;) {
        if (auto ok = check(); !ok) co_return ok;
        while (in_flight.size() < kPipelineDepth) {
            // Requests end at the hinted end, one more starts there (the end
            // of file comes with the data), and past it one at a time.
            const bool past_hint = size_hint && next > *size_hint;
            // `next` passes the hint only after the request starting at the hinted end has been
            // queued. From then on a new request waits until the queue is empty.
            if (past_hint && !in_flight.empty()) break;
            std::uint32_t ask = length;
            // With a length of 32768 and a hint of 100000, the requests start at 0, 32768, 65536
            // and 98304, the last asking for 1696 bytes; the next starts at 100000 with the full
            // length.
            if (size_hint && next < *size_hint) ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, *size_hint - next));
            in_flight.push_back({next, ask, file.read_request(next, ask)});
            next += ask;
        }
        Slot slot = std::move(in_flight.front());
        in_flight.pop_front();
        auto data = RemoteFile::read_reply(co_await SftpClient::wait(std::move(slot.reply)), slot.length);
        if (!data) co_return std::unexpected(std::move(data.error()));
        // No data means end of file. Requests queued behind this one start further on, so their
        // replies are not waited for.
        if (!*data) co_return Status{};
        const auto got = static_cast<std::uint32_t>((*data)->size());
        if (got < slot.length) {
            // A short read: the rest of this range comes next.
            const std::uint64_t rest_at = slot.offset + got;
            // The rest goes to the front, ahead of later ranges, or the bytes would be handed on
            // out of order. A request for 100 bytes at 0 that yields 60 is followed by one for 40
            // at 60.
            in_flight.push_front({rest_at, slot.length - got, file.read_request(rest_at, slot.length - got)});
        }
        if (auto taken = co_await consume(std::move(**data)); !taken) co_return taken;
    }
}

asio::awaitable<Status> write_pipelined(RemoteFile& file, CheckFn check,
                                        std::function<asio::awaitable<Result<std::string>>()> next_chunk,
                                        std::function<void(std::uint64_t)> confirmed) {
    const std::size_t length = file.client().limits().write_length;
    std::deque<Slot> in_flight;
    std::uint64_t offset = 0;
    // Needs a non-empty queue. Only a confirmed write is counted, so the sum passed to `confirmed`
    // never includes a failed one.
    auto settle_front = [&]() -> asio::awaitable<Status> {
        Slot slot = std::move(in_flight.front());
        in_flight.pop_front();
        auto written = RemoteFile::write_reply(co_await SftpClient::wait(std::move(slot.reply)));
        if (written) confirmed(slot.length);
        co_return written;
    };
    for (;;) {
        if (auto ok = check(); !ok) co_return ok;
        auto chunk = co_await next_chunk();
        if (!chunk) co_return std::unexpected(std::move(chunk.error()));
        if (chunk->empty()) break;
        // With a write length of 32768, a chunk of 70000 bytes goes out as 32768, 32768 and 4464.
        for (std::size_t at = 0; at < chunk->size(); at += length) {
            if (in_flight.size() >= kPipelineDepth) {
                if (auto settled = co_await settle_front(); !settled) co_return settled;
                // Asked again because waiting for the reply may have taken long enough for a
                // cancel to come in.
                if (auto ok = check(); !ok) co_return ok;
            }
            const auto piece = std::string_view(*chunk).substr(at, length);
            in_flight.push_back({offset, static_cast<std::uint32_t>(piece.size()), file.write_request(offset, piece)});
            offset += piece.size();
        }
    }
    // The source is used up, but up to kPipelineDepth writes may still be unconfirmed; success is
    // returned only after each of them has been.
    while (!in_flight.empty()) {
        if (auto settled = co_await settle_front(); !settled) co_return settled;
    }
    co_return Status{};
}

}  // namespace skelvane::sftp
