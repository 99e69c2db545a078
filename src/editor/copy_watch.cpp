/*
 * Confirms a new stamp on its second poll; until uploaded() moves the baseline, it is confirmed
 * again every second poll.
 */
#include "editor/copy_watch.hpp"

namespace skelvane::editor {

bool CopyWatch::poll(LocalStamp current) {
    if (!current || current == baseline_) {
        candidate_.reset();
        return false;
    }
    if (current == candidate_) {
        candidate_.reset();
        return true;
    }
    candidate_ = current;
    return false;
}

}  // namespace skelvane::editor
