#pragma once
// When to upload a local copy that an outside editor works on. The copy's
// stamp is polled; a change is sent only once two polls in a row saw the
// same new stamp, so a file still being written is never uploaded half done.
#include <chrono>
#include <optional>

#include "platform/files.hpp"

namespace skelvane::editor {

inline constexpr std::chrono::milliseconds WATCH_INTERVAL{700};

using LocalStamp = std::optional<platform::FileStamp>;

class CopyWatch {
public:
    // `baseline`: the copy as it was handed to the editor.
    explicit CopyWatch(LocalStamp baseline) : baseline_(baseline) {}

    // One poll's stamp of the copy (nothing when it cannot be read). True
    // when the copy changed from the baseline and held still since the
    // previous poll: upload it now.
    bool poll(LocalStamp current);
    // The copy as it was when it was read for an upload that succeeded.
    void uploaded(LocalStamp sent) { baseline_ = sent; }

private:
    LocalStamp baseline_;
    LocalStamp candidate_;
};

}  // namespace skelvane::editor
