#pragma once
// Whole-file reads and writes with many requests in flight.
//
// Reading keeps up to kPipelineDepth READs outstanding and hands the bytes
// on strictly in file order. A reply shorter than asked for is not the end:
// the rest of that range is asked for again. Only an end-of-file status ends
// the file. With a size hint, requests end at the hinted end and one more
// starts there, sent together, and past it they go one at a time: a small
// file costs two requests at once, not sixty-four.
//
// Writing keeps up to kPipelineDepth WRITEs outstanding, each at most the
// server's write length; a write counts once the server has confirmed it.
//
// Both call `check` before each new request and after each chunk; once it
// fails nothing more is sent, and replies still on their way are dropped.
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace skelvane::sftp {

class RemoteFile;

inline constexpr std::size_t kPipelineDepth = 64;

using CheckFn = std::function<Status()>;

// `consume` gets each piece in order; its failure ends the read.
asio::awaitable<Status> read_pipelined(RemoteFile& file, std::optional<std::uint64_t> size_hint, CheckFn check,
                                       std::function<asio::awaitable<Status>(std::string)> consume);

// `next_chunk` gives the bytes to write next, empty at the end; `confirmed`
// learns the length of every write the server confirmed.
asio::awaitable<Status> write_pipelined(RemoteFile& file, CheckFn check,
                                        std::function<asio::awaitable<Result<std::string>>()> next_chunk,
                                        std::function<void(std::uint64_t)> confirmed);

}  // namespace skelvane::sftp
