#pragma once
// What a background task reports to its session tab. One event travels,
// wrapped with the session id and connection generation into an AppMessage,
// over the application's event channel; the next frame applies it.
//
// An event owns its payload: dropping one that was never applied releases
// everything in it (a prompt's reply closes, a running forward stops, an SFTP
// client whose last reference goes is closed). Records of the subsystems that
// produce the later kinds are held through shared pointers, so this header
// needs only their names.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/channels.hpp"
#include "sftp/file_entry.hpp"
#include "ssh/prompts.hpp"

namespace skelvane::ssh {
class SshSession;
}
namespace skelvane::sftp {
class SftpClient;
}  // namespace skelvane::sftp
namespace skelvane::files {
struct PropsInfo;
struct PropsDetails;
struct DragCopy;
struct StagingGuard;
}  // namespace skelvane::files
namespace skelvane::forward {
struct RunningForward;
}
namespace skelvane::monitor {
struct MetricsSample;
}
namespace skelvane::images {
struct DecodedImage;
}

namespace skelvane::session {

// Room an event takes in its producer's OutputBudget (output_budget.hpp),
// given back when the last copy is dropped; empty for events outside a budget.
using OutputHold = std::shared_ptr<const void>;

// Payload of ShellOutput.
struct ShellData {
    std::string bytes;
    OutputHold hold = nullptr;
};
struct ShellExited {
    std::uint32_t status = 0;
};
struct ShellClosed {};
using ShellEvent = std::variant<ShellData, ShellExited, ShellClosed>;

// A result that is either a value or an error text.
template <class T>
using TextResult = std::expected<T, std::string>;

namespace events {

struct Prompt {
    ssh::ConnectPrompt prompt;
};
struct Connected {
    std::shared_ptr<ssh::SshSession> session;
};
struct ConnectFailed {
    std::string message;
};
struct ShellOutput {
    ShellEvent event;
};
struct ShellFailed {
    std::string message;
};
struct SftpReady {
    std::string start_dir;
    std::shared_ptr<sftp::SftpClient> client;
};
struct SftpFailed {
    std::string message;
};
struct DirListed {
    std::string path;
    TextResult<std::shared_ptr<std::vector<sftp::FileEntry>>> result;
};
struct OpFinished {
    std::optional<std::string> error;
    std::optional<std::string> message;
    bool refresh = false;
    // A rename that succeeded: old path, new path.
    std::optional<std::pair<std::string, std::string>> renamed = std::nullopt;
};
struct TransferDone {
    TextResult<std::string> result;
    std::uint64_t transfer_id = 0;
};
struct DragFetch {
    std::string remote_path;
    std::string local_target;
    std::function<void(std::optional<std::string>)> done;
};
struct CommandDone {
    std::string label;
    TextResult<std::string> result;
    bool copy_output = false;
    bool refresh = false;
};
struct SftpProps {
    TextResult<std::shared_ptr<files::PropsInfo>> result;
    std::uint64_t probe_id = 0;
};
struct PropsDetails {
    TextResult<std::shared_ptr<files::PropsDetails>> result;
    std::uint64_t probe_id = 0;
};
struct ClipboardReady {
    TextResult<std::vector<std::string>> result;
    std::uint64_t transfer_id = 0;
};
struct DragReady {
    TextResult<std::shared_ptr<std::vector<files::DragCopy>>> result;
    std::uint64_t transfer_id = 0;
};
struct MovedOrCopied {
    std::string target_dir;
    std::vector<std::pair<std::string, std::string>> moved;   // old path, new path
    std::vector<std::pair<std::string, std::string>> failed;  // entry name, error text
};
// Kind 17: produced by nothing; the application discards it.
struct Unused17 {
    std::vector<std::pair<std::string, std::string>> items;
};
struct CrossWindowCopy {
    std::string target_dir;
    std::vector<std::string> local_paths;
    std::shared_ptr<files::StagingGuard> staging_guard;
    std::uint64_t target_session = 0;
};
struct ForwardResult {
    std::uint64_t forward_id = 0;
    TextResult<std::shared_ptr<forward::RunningForward>> result;
};
struct MonitorSample {
    TextResult<std::shared_ptr<monitor::MetricsSample>> result;
    // When the script's output arrived; rates are timed by it, not by when
    // a frame got round to the event.
    std::chrono::steady_clock::time_point arrived_at;
    // Released with the event, applied or dropped: until then the sampler
    // starts no further run, so at most one sample waits for the interface.
    runtime::OneShotSender<bool> taken;
};
struct ThumbnailLoaded {
    std::string path;
    // The entry's stamp when the thumbnail was asked for.
    sftp::FileStamp key;
    TextResult<std::shared_ptr<images::DecodedImage>> result;
};
struct ImageLoaded {
    std::string path;
    TextResult<std::pair<std::shared_ptr<images::DecodedImage>, std::uint64_t>> result;  // image, file size
};
struct EditorOpened {
    std::string path;
    TextResult<std::pair<std::string, sftp::FileStamp>> result;  // text, stamp
};
struct EditorSaved {
    struct Saved {
        sftp::FileStamp stamp;
    };
    struct Conflict {};
    struct Failed {
        std::string message;
    };
    std::uint64_t editor_id = 0;
    std::variant<Saved, Conflict, Failed> outcome;
};
struct ExternalEditUpdate {
    struct Opened {
        std::string local_path;
    };
    struct Uploaded {};
    struct Failed {
        std::string message;
    };
    std::uint64_t edit_id = 0;
    std::variant<Opened, Uploaded, Failed> update;
};

}  // namespace events

// The 26 kinds, in their numbered order (the index is the kind number).
using SessionEvent =
    std::variant<events::Prompt, events::Connected, events::ConnectFailed, events::ShellOutput, events::ShellFailed,
                 events::SftpReady, events::SftpFailed, events::DirListed, events::OpFinished, events::TransferDone,
                 events::DragFetch, events::CommandDone, events::SftpProps, events::PropsDetails,
                 events::ClipboardReady, events::DragReady, events::MovedOrCopied, events::Unused17,
                 events::CrossWindowCopy, events::ForwardResult, events::MonitorSample, events::ThumbnailLoaded,
                 events::ImageLoaded, events::EditorOpened, events::EditorSaved, events::ExternalEditUpdate>;

static_assert(std::variant_size_v<SessionEvent> == 26);

}  // namespace skelvane::session
