/*
 * Builds a shell script that inspects one remote path, and reads back what it printed. The script
 * marks its output with lines starting "@@", which name the section that follows; the parser keeps
 * the current section and reads each other line by it. The two sides must change together: a
 * marker, the "K" line or the order of words altered in the script needs the same change in
 * parse_props_output.
 */
#include "sftp/props.hpp"

#include <charconv>
#include <vector>

#include "core/shell_quote.hpp"
#include "core/text.hpp"

namespace skelvane::files {
namespace {

// Tries the GNU form of stat, then the BSD form, then the third and fourth columns of ls; each
// runs only if the one before failed.
constexpr std::string_view kOwnerPart =
    "; echo @@owner; stat -c '%U %G' -- \"$P\" 2>/dev/null || stat -f '%Su %Sg' \"$P\" 2>/dev/null || "
    "ls -ld \"$P\" 2>/dev/null | awk '{print $3, $4}'";
// t() limits a command to $L seconds by timeout, else by perl's alarm, which stays set across
// exec; with neither, the command runs unlimited. Where du does not take -b, "K" is printed first
// to say that the size is in units of 1024 bytes. "$?" must be read straight after the if, while
// it still holds the status of du.
constexpr std::string_view kFolderPart =
    "; t() { if command -v timeout >/dev/null 2>&1; then timeout $L \"$@\"; elif command -v perl >/dev/null 2>&1; "
    "then perl -e 'alarm shift; exec @ARGV' $L \"$@\"; else \"$@\"; fi; }; echo @@du; if du -sb /dev/null "
    ">/dev/null 2>&1; then t du -sb \"$P\" 2>/dev/null; else echo K; t du -sk \"$P\" 2>/dev/null; fi; echo "
    "\"@@rc $?\"; echo @@files; t find \"$P\" -type f 2>/dev/null | wc -l; echo @@dirs; t find \"$P\" -type d "
    "2>/dev/null | wc -l";

// An optional '+', then one or more digits and nothing else, at most 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
    // from_chars takes no leading plus sign, so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string props_script(std::string_view path, bool folder) {
    // Quoted twice: the path as a word inside the script, then the whole script as the single
    // argument of sh -c. P and L are set before the parts that use them.
    std::string script = "P=" + shell_quote_path(path) + std::string(kOwnerPart);
    if (folder) script += "; L=" + std::to_string(kPropsCommandLimit) + std::string(kFolderPart);
    return "sh -c " + shell_quote(script);
}

PropsDetails parse_props_output(std::string_view text) {
    PropsDetails details;
    std::string section;
    bool kibibytes = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trim_white_space(line);
        if (line.empty()) continue;
        if (line.size() >= 2 && line.starts_with("@@")) {
            auto rest = line.substr(2);
            if (rest.starts_with("rc ")) {
                auto code = trim_white_space(rest.substr(3));
                // 124 is the status timeout gives when time runs out; 142 and 143 are 128 plus the
                // signal numbers of SIGALRM (14) and SIGTERM (15).
                if (code == "124" || code == "142" || code == "143")
                    details.truncated = true;
                else if (code != "0")
                    details.partial = true;
            } else {
                section = std::string(rest);
            }
            continue;
        }
        if (section == "du") {
            if (line == "K") {
                kibibytes = true;
                continue;
            }
            auto words = line;
            if (auto size = number(next_word(words))) {
                // After "K", a line starting with 12 gives 12288 bytes, marked Approx because du
                // -k counts disk blocks rather than the files' lengths.
                details.size = kibibytes ? *size * 1024 : *size;
                details.size_kind = kibibytes ? SizeKind::Approx : SizeKind::Exact;
            }
        } else if (section == "files") {
            details.files = number(line);
        } else if (section == "dirs") {
            details.dirs = number(line);
            // find lists the starting folder too, so 5 lines mean 4 folders inside. The test for
            // zero keeps the unsigned count from wrapping.
            if (details.dirs && *details.dirs > 0) --*details.dirs;
        } else if (section == "owner" && !details.owner) {
            auto words = line;
            auto user = next_word(words);
            auto group = next_word(words);
            // A line with fewer than two words leaves the owner unset, so a later line of the
            // section can still supply it.
            if (!group.empty()) details.owner = std::pair(std::string(user), std::string(group));
        }
    }
    return details;
}

}  // namespace skelvane::files
