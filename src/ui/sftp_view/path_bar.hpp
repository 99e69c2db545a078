#pragma once
// The first toolbar row of the files tab: up, home, refresh and the path bar
// (a breadcrumb of the current folder that turns into a field for a typed
// path). Navigation only asks for listings; a folder becomes current when
// its listing arrives.
#include <string>
#include <vector>

#include "ui/sftp_view/files_view_state.hpp"

namespace skelvane::ui {

struct Breadcrumb {
    std::string label;
    std::string folder;
    bool operator==(const Breadcrumb&) const = default;
};

// "/" first, then one segment per non-empty component.
std::vector<Breadcrumb> breadcrumbs(std::string_view path);

void files_toolbar(FilesViewState& view, const FilesTasks& tasks);

}  // namespace skelvane::ui
