#pragma once
// The file copies of one tree transfer, run side by side while the walk of
// the tree goes on, with the outcome of copying one entry after another:
//  - each copy waits for a turn of the client (SftpClient::file_slot), so the
//    walk runs at most that many files ahead;
//  - the first failure in the walk's order is the one reported: copies
//    started before it run to their end (one of them may fail earlier in the
//    order), copies after it are told to stop and their outcome is dropped,
//    and the walk starts nothing more;
//  - finish() returns only once every copy has ended, so nothing of the
//    transfer goes on after its result.
// Used from one walk at a time; the copies run on the walk's executor.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/error.hpp"
#include "runtime/channels.hpp"
#include "sftp/pipeline.hpp"

namespace skelvane::sftp {

class SftpClient;
struct TransferProgress;

// The check of one copy: the row's cancel flag, then `stop`; `ended` is set
// once it has failed. `progress` and `ended` must outlive the check.
CheckFn copy_check(const TransferProgress& progress, CheckFn stop, bool& ended);

class OrderedCopies {
public:
    explicit OrderedCopies(std::shared_ptr<SftpClient> client);

    // One copy. `stop` fails once a failure earlier in the order has made
    // the copy pointless; the copy then ends at its next check and cleans up.
    using Copy = std::function<asio::awaitable<Status>(CheckFn stop)>;

    // Waits for a turn, then starts `copy` beside the others. Fails (and
    // starts nothing) once a failure is known: the walk ends there.
    asio::awaitable<Status> start(Copy copy);
    // A failure of the walk itself, after every copy started so far.
    void fail(Error error);
    // Waits for every copy; the first failure in the order, or success.
    asio::awaitable<Status> finish();

    struct Shared;

private:
    std::shared_ptr<SftpClient> client_;
    std::shared_ptr<Shared> shared_;
    runtime::Receiver<char> ended_;
};

}  // namespace skelvane::sftp
