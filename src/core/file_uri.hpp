#pragma once
// file: URIs of local paths (RFC 8089) and the two lists of them that file
// managers exchange on the clipboard: text/uri-list (RFC 2483) and GNOME's
// x-special/gnome-copied-files. Paths are the system's bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelvane {

// "file://" and the absolute path with every byte but the unreserved ones
// and '/' percent-encoded (upper-case hex).
std::string file_uri(std::string_view path);

// The local path a URI names: only the file scheme (any case), with an empty
// host, "localhost" or `local_host`, or no authority at all ("file:/p"); an
// absolute path whose escapes are all two hex digits and none of them a NUL.
// Queries, fragments and control bytes are refused. Absent otherwise.
std::optional<std::string> file_uri_path(std::string_view uri, std::string_view local_host);

// text/uri-list: each path's URI ended by CR LF.
std::string uri_list_text(const std::vector<std::string>& paths);
// The paths of a text/uri-list in order: lines end with LF or CR LF; blank
// lines, '#' comments and URIs that name no local file are skipped.
std::vector<std::string> uri_list_paths(std::string_view text, std::string_view local_host);

// x-special/gnome-copied-files: "copy", then each path's URI, one a line.
std::string gnome_copied_files_text(const std::vector<std::string>& paths);
// Its paths; a "cut" list counts as a copy. Nothing when the first line is
// neither "copy" nor "cut".
std::vector<std::string> gnome_copied_files_paths(std::string_view text, std::string_view local_host);

}  // namespace skelvane
