#include "monitor/parse_metrics.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/text.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::monitor {
namespace {

// ---- numbers ----

// Decimal digits with an optional leading "+" (and "-" for a signed type),
// nothing else, within range.
template <class T>
std::optional<T> parse_integer(std::string_view word) {
    if (word.starts_with('+')) {
        word.remove_prefix(1);
        if (word.starts_with('-')) return std::nullopt;
    }
    T value{};
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parse_u64(std::string_view word) { return parse_integer<std::uint64_t>(word); }

// A decimal float; 0 when it does not parse or is not finite, so "nan" or
// "inf" from a broken server never reaches a chart or a division.
template <std::floating_point T>
T parse_finite_or_zero(std::string_view word) {
    if (word.starts_with('+')) {
        word.remove_prefix(1);
        if (word.starts_with('-')) return 0;
    }
    T value{};
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return 0;
    return value;
}

std::string_view first_word(std::string_view line) { return next_word(line); }

// ---- sections ----

enum class Section { Cpu, Mem, Load, Uptime, Cores, Disk, Net, Page, Host, Procs, Unread, None };
constexpr std::size_t kStoredSections = static_cast<std::size_t>(Section::Procs);

Section section_named(std::string_view name) {
    constexpr std::pair<std::string_view, Section> names[] = {
        {"cpu", Section::Cpu},     {"mem", Section::Mem},     {"load", Section::Load}, {"uptime", Section::Uptime},
        {"cores", Section::Cores}, {"disk", Section::Disk},   {"net", Section::Net},   {"page", Section::Page},
        {"host", Section::Host},   {"procs", Section::Procs},
    };
    for (auto [known, section] : names) {
        if (name == known) return section;
    }
    return Section::Unread;  // "end", an empty name, anything else
}

// A marker line opens a section: "@@" and its name, trimmed.
std::optional<std::string_view> marker_name(std::string_view line) {
    if (!line.starts_with("@@")) return std::nullopt;
    return trim_white_space(line.substr(2));
}

// Lines split at line feeds; a carriage return before a line feed goes with
// it. Lines are views into the output, so a record spanning several lines is
// the stretch of output from its first line to its last.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        if (pos_ >= text_.size()) return std::nullopt;
        auto feed = text_.find('\n', pos_);
        std::string_view line;
        if (feed == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, feed - pos_);
            if (line.ends_with('\r')) line.remove_suffix(1);
            pos_ = feed + 1;
        }
        return line;
    }

    std::size_t position() const { return pos_; }
    void rewind(std::size_t position) { pos_ = position; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- processes ----

// The kernel keeps at most 15 bytes of a command name; each becomes at most
// one character when decoded.
constexpr std::size_t kMaxNameChars = 15;

bool has_more_chars_than(std::string_view text, std::size_t limit) {
    std::size_t chars = 0;
    for (char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 && ++chars > limit) return true;
    }
    return false;
}

// The fields after the name's ")": word 1 is the state, word n is field
// n + 2 of the stat layout.
std::optional<ProcSample> stat_fields(std::string_view rest) {
    constexpr std::size_t kWords = 22;
    std::string_view words[kWords];
    for (auto& word : words) {
        word = next_word(rest);
        if (word.empty()) return std::nullopt;
    }
    auto utime = parse_u64(words[11]);
    auto stime = parse_u64(words[12]);
    auto rss = parse_integer<std::int64_t>(words[21]);
    if (!utime || !stime || !rss) return std::nullopt;
    ProcSample sample;
    sample.ticks = *utime + *stime;
    sample.rss_pages = *rss < 0 ? 0 : static_cast<std::uint64_t>(*rss);
    return sample;
}

// One /proc/<pid>/stat record starting at `line`. The name between the
// first "(" and the last ")" is printed raw and may hold line feeds, so a
// record whose fields do not follow on its first line takes the next lines
// in, before any of them is read as a marker, for as long as a name could
// still be that long. On failure only the first line is used up.
std::optional<ProcSample> read_proc(std::string_view line, LineReader& lines) {
    auto open = line.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    auto pid = parse_integer<std::uint32_t>(trim_white_space(line.substr(0, open)));
    if (!pid) return std::nullopt;
    auto start = lines.position();
    std::string_view record = line;
    for (;;) {
        auto after_open = record.substr(open + 1);
        auto close = after_open.rfind(')');
        // Lines make one record only around a name the kernel could have
        // written: a line cut short must not swallow the process after it.
        const bool joined = record.size() > line.size();
        const bool possible = !joined || !has_more_chars_than(after_open.substr(0, close), kMaxNameChars);
        if (close != std::string_view::npos && possible) {
            if (auto sample = stat_fields(after_open.substr(close + 1))) {
                sample->pid = *pid;
                sample->name = visible_controls(after_open.substr(0, close));
                return sample;
            }
        }
        // Continuing puts a line feed into the name.
        if (has_more_chars_than(after_open, kMaxNameChars - 1)) break;
        auto next = lines.next();
        if (!next) break;
        record = std::string_view(record.data(), static_cast<std::size_t>(next->data() + next->size() - record.data()));
    }
    lines.rewind(start);
    return std::nullopt;
}

// ---- the other sections ----

void read_cpu(std::string_view line, MetricsSample& sample) {
    next_word(line);  // "cpu"
    std::array<std::uint64_t, 8> values{};
    std::size_t count = 0;
    for (auto word = next_word(line); !word.empty(); word = next_word(line)) {
        auto value = parse_u64(word);
        if (!value) continue;
        if (count < values.size()) sample.cpu_total += values[count] = *value;  // wraps
        ++count;
    }
    if (count >= 5) {
        sample.cpu_idle = values[3] + values[4];
    } else if (count == 4) {
        sample.cpu_idle = values[3];
    }
}

void read_mem(std::span<const std::string_view> lines, MetricsSample& sample) {
    for (auto line : lines) {
        auto key = next_word(line);
        auto value = parse_u64(next_word(line));
        if (!value) continue;
        if (key == "MemTotal:") sample.mem_total_kb = *value;
        if (key == "MemAvailable:") sample.mem_available_kb = *value;
        if (key == "SwapTotal:") sample.swap_total_kb = *value;
        if (key == "SwapFree:") sample.swap_free_kb = *value;
    }
}

void read_load(std::string_view line, MetricsSample& sample) {
    for (auto& load : sample.load) {
        auto word = next_word(line);
        if (word.empty()) break;
        load = parse_finite_or_zero<float>(word);
    }
}

bool skipped_filesystem(std::string_view filesystem) {
    constexpr std::string_view skipped[] = {"shm",   "none",   "udev",     "proc",    "tmpfs",
                                            "sysfs", "cgroup", "devtmpfs", "squashfs"};
    for (auto name : skipped) {
        if (filesystem == name) return true;
    }
    return false;
}

// Plain byte prefixes: "/dev" also skips "/devices", "/run" skips "/run" itself.
bool skipped_mount(std::string_view mount) {
    constexpr std::string_view skipped[] = {"/dev",
                                            "/sys",
                                            "/proc",
                                            "/run",
                                            "/etc/",
                                            "/snap/",
                                            "/var/lib/docker/",
                                            "/var/lib/containerd/",
                                            "/var/lib/kubelet/"};
    for (auto prefix : skipped) {
        if (mount.starts_with(prefix)) return true;
    }
    return false;
}

void read_disks(std::span<const std::string_view> lines, MetricsSample& sample) {
    std::unordered_set<std::string> taken;
    std::vector<std::string_view> words;
    for (auto line : lines) {
        words.clear();
        for (auto word = next_word(line); !word.empty(); word = next_word(line)) words.push_back(word);
        if (words.size() < 6) continue;
        std::string mount(words[5]);
        for (std::size_t i = 6; i < words.size(); ++i) {
            mount += ' ';
            mount += words[i];
        }
        auto size = parse_u64(words[1]);
        auto used = parse_u64(words[2]);
        if (skipped_filesystem(words[0]) || skipped_mount(mount) || !size || *size == 0 || !used) continue;
        if (!taken.insert(mount).second) continue;
        sample.disks.push_back({visible_controls(mount), *size, *used});
    }
}

void read_net(std::span<const std::string_view> lines, MetricsSample& sample) {
    for (auto line : lines) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos || trim_white_space(line.substr(0, colon)) == "lo") continue;
        auto rest = line.substr(colon + 1);
        std::uint64_t rx = 0;
        std::uint64_t tx = 0;
        std::size_t count = 0;
        for (auto word = next_word(rest); !word.empty(); word = next_word(rest)) {
            auto value = parse_u64(word);
            if (!value) continue;
            if (count == 0) rx = *value;
            if (count == 8) tx = *value;
            ++count;
        }
        if (count > 8) {
            sample.net_rx_bytes += rx;  // wraps
            sample.net_tx_bytes += tx;
        }
    }
}

}  // namespace

std::expected<MetricsSample, std::string> parse_metrics(std::string_view output) {
    std::array<std::vector<std::string_view>, kStoredSections> sections;
    MetricsSample sample;

    LineReader lines(output);
    Section current = Section::None;
    while (auto line = lines.next()) {
        if (current == Section::Procs) {
            // Only "@@end" ends the process list: a name may look like a marker.
            if (auto name = marker_name(*line); name && *name == "end") {
                current = Section::Unread;
            } else if (auto proc = read_proc(*line, lines)) {
                sample.procs.push_back(std::move(*proc));
            }
            continue;
        }
        if (auto name = marker_name(*line)) {
            current = section_named(*name);
            continue;
        }
        if (current == Section::None || current == Section::Unread || trim_white_space(*line).empty()) continue;
        sections[static_cast<std::size_t>(current)].push_back(*line);
    }

    auto section = [&](Section which) -> std::span<const std::string_view> {
        return sections[static_cast<std::size_t>(which)];
    };
    auto first_line = [&](Section which) -> std::optional<std::string_view> {
        auto list = section(which);
        if (list.empty()) return std::nullopt;
        return list.front();
    };

    auto cpu = first_line(Section::Cpu);
    if (!cpu || !cpu->starts_with("cpu ")) {
        return std::unexpected(i18n::tr("Монитор доступен только для Linux-серверов"));
    }
    read_cpu(*cpu, sample);
    read_mem(section(Section::Mem), sample);
    if (auto load = first_line(Section::Load)) read_load(*load, sample);
    if (auto uptime = first_line(Section::Uptime))
        sample.uptime_secs = parse_finite_or_zero<double>(first_word(*uptime));
    if (auto cores = first_line(Section::Cores)) {
        auto count = parse_integer<std::uint32_t>(trim_white_space(*cores));
        if (count && *count > 0) sample.cores = *count;
    }
    read_disks(section(Section::Disk), sample);
    read_net(section(Section::Net), sample);
    if (auto page = first_line(Section::Page)) {
        if (auto size = parse_u64(trim_white_space(*page))) sample.page_size = *size;
    }
    auto host = section(Section::Host);
    if (host.size() > 0) sample.hostname = visible_controls(trim_white_space(host[0]));
    if (host.size() > 1) sample.os = visible_controls(trim_white_space(host[1]));
    return sample;
}

}  // namespace skelvane::monitor
