// Throughput of the terminal core against libvterm's own screen layer
// (VTermScreen), fed the same bytes in the same run, for three kinds of
// output at three sizes; then the cost of reading one full coloured frame
// and the memory of a long scrollback. Both emulators also draw the same
// screen, which the benchmark checks.
//
//   terminal_bench [--megabytes N] [--runs R]   default: 16 MB a workload, 5 runs
//   terminal_bench --smoke                      one small run of everything
#include <vterm.h>

#include <malloc.h>
#include <time.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"
#include "terminal/utf8.hpp"

namespace skelvane::bench {
namespace {

using terminal::Cell;
using terminal::CellFlags;
using terminal::Color;
using terminal::ColorKind;
using terminal::Terminal;
// Time is the thread's CPU time: other work on a busy machine does not count.
struct Clock {
    using time_point = double;
    // The origin of this clock means nothing here; use the difference of two readings taken on the
    // same thread.
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
};

constexpr std::size_t kRead = 64 * 1024;  // what one read from the shell brings at most
// Both emulators get the same history length, so neither saves work by keeping fewer lines.
constexpr std::size_t kScrollback = 10000;

double seconds_since(Clock::time_point start) { return Clock::now() - start; }

// ---- workloads ----

std::string word(std::mt19937& rng, int length) {
    // No space, control or escape character is among these, so a word takes one column a byte and
    // cannot disturb the sequences around it.
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,";
    std::string w;
    for (int i = 0; i < length; ++i) w += letters[rng() % letters.size()];
    return w;
}

// Log-like lines of printable text, some longer than the screen is wide.
std::string plain_text(std::size_t bytes, int columns, std::mt19937& rng) {
    std::string out;
    while (out.size() < bytes) {
        // On 80 columns this gives 10 to 129, so part of the lines have to wrap. The words added
        // below may carry a line a little past it.
        const int length = 10 + static_cast<int>(rng() % static_cast<unsigned>(columns * 3 / 2));
        std::string line;
        while (static_cast<int>(line.size()) < length) line += word(rng, 2 + static_cast<int>(rng() % 9)) + ' ';
        out += line + "\r\n";
    }
    return out;
}

// One short word a line: the screen scrolls every few bytes.
std::string short_lines(std::size_t bytes, int, std::mt19937& rng) {
    std::string out;
    while (out.size() < bytes) out += word(rng, 2 + static_cast<int>(rng() % 12)) + "\r\n";
    return out;
}

// What `yes` prints, as the terminal gets it (the pty turns LF into CR LF).
std::string yes_lines(std::size_t bytes, int, std::mt19937&) {
    std::string out;
    while (out.size() < bytes) out += "y\r\n";
    return out;
}

// What "ls --color" prints: short names in columns, most of them coloured.
std::string ls_color(std::size_t bytes, int columns, std::mt19937& rng) {
    // Two of the seven entries are empty, which leaves about two names in seven uncoloured.
    static const char* kinds[] = {"\x1b[01;34m", "\x1b[01;32m", "\x1b[01;36m", "\x1b[40;33;01m", "", "", "\x1b[00;31m"};
    std::string out;
    while (out.size() < bytes) {
        int used = 0;
        // On 80 columns this places three names, at 0, 20 and 40; a fourth would need 60 + 20 <
        // 80. The line thus ends before the right edge and does not wrap.
        while (used + 20 < columns) {
            const std::string name = word(rng, 4 + static_cast<int>(rng() % 12));
            const char* kind = kinds[rng() % std::size(kinds)];
            out += kind;
            out += name;
            // Only a coloured name needs its colour ended.
            if (*kind) out += "\x1b[0m";
            // Pads the name to 18 columns. Names have 4 to 15 characters, so at least three spaces
            // follow; the cap of 16 keeps the unsigned subtraction from wrapping if names are made
            // longer.
            out += std::string(18 - std::min<std::size_t>(name.size(), 16), ' ');
            used += 20;
        }
        out += "\r\n";
    }
    return out;
}

// Attributes and 256 or true colours changing every few characters.
std::string random_sgr(std::size_t bytes, int columns, std::mt19937& rng) {
    std::string out;
    // Counts visible characters only, since the escape sequences take no column.
    int column = 0;
    while (out.size() < bytes) {
        // One value in six adds no sequence, so some neighbouring words share their attributes.
        switch (rng() % 6) {
            case 0: out += "\x1b[" + std::to_string(30 + rng() % 8) + 'm'; break;
            case 1: out += "\x1b[38;5;" + std::to_string(rng() % 256) + 'm'; break;
            case 2:
                out += "\x1b[48;2;" + std::to_string(rng() % 256) + ';' + std::to_string(rng() % 256) + ';' +
                       std::to_string(rng() % 256) + 'm';
                break;
            // Besides setting attributes, this can clear them: 0 resets everything, 22 ends bold
            // and 24 ends underline.
            case 3: out += "\x1b[" + std::to_string(std::array{0, 1, 3, 4, 7, 22, 24}[rng() % 7]) + 'm'; break;
            case 4: out += "\x1b[" + std::to_string(90 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + 'm'; break;
            default: break;
        }
        const int n = 1 + static_cast<int>(rng() % 8);
        out += word(rng, n);
        column += n;
        // A line runs past two screen widths before it may end, so wrapping is exercised as well.
        // Attributes are reset before the line break, so the next line starts from the defaults.
        if (column > columns * 2 && rng() % 4 == 0) {
            out += "\x1b[m\r\n";
            column = 0;
        }
    }
    return out;
}

// The generators share one signature so that they fit in a table; those that do not need the width
// or the random numbers leave the parameter unnamed.
struct Workload {
    const char* name;
    std::string (*make)(std::size_t, int, std::mt19937&);
};
constexpr Workload kWorkloads[] = {{"plain", &plain_text},
                                   {"short lines", &short_lines},
                                   {"yes", &yes_lines},
                                   {"ls --color", &ls_color},
                                   {"random SGR", &random_sgr}};

struct Size {
    int columns, rows;
};
// Columns come first here, while the result table prints rows first: {80, 24} appears as 24x80.
constexpr Size kSizes[] = {{80, 24}, {200, 50}, {300, 100}};

// ---- libvterm's own screen, as a program using it would set it up ----

struct ScreenScrollback {
    // Lines lie one after another in a single block, `columns` cells each, so that pushing a line
    // allocates nothing.
    std::vector<VTermScreenCell> cells;  // a ring of lines
    int columns = 0;
    // Counts the lines pushed so far and is not wrapped itself; the slot is this number modulo the
    // ring's line count.
    std::size_t next = 0;
};

// libvterm calls this when a line leaves the top of the screen, with the pointer given at
// registration as `user`. It needs a ring already sized and `columns` above zero, because it
// divides by it.
int push_line(int cols, const VTermScreenCell* cells, void* user) {
    auto* sb = static_cast<ScreenScrollback*>(user);
    const std::size_t lines = sb->cells.size() / static_cast<std::size_t>(sb->columns);
    // With 10,000 lines, a push at next = 10003 overwrites slot 3, the oldest line. The copy is
    // limited to the narrower of the two widths, so it stays within its slot.
    std::memcpy(&sb->cells[(sb->next % lines) * static_cast<std::size_t>(sb->columns)], cells,
                sizeof(VTermScreenCell) * static_cast<std::size_t>(std::min(cols, sb->columns)));
    ++sb->next;
    // Tells libvterm that the line was taken.
    return 1;
}

// Saving scrolled lines is the one callback set; the rest of the screen is read by polling when
// the rows are compared.
const VTermScreenCallbacks kScreenCallbacks{.damage = nullptr,
                                            .moverect = nullptr,
                                            .movecursor = nullptr,
                                            .settermprop = nullptr,
                                            .bell = nullptr,
                                            .resize = nullptr,
                                            .sb_pushline = &push_line,
                                            .sb_popline = nullptr,
                                            .sb_clear = nullptr};

// Owns the VTerm, and with it the screen, which belongs to the VTerm and is not freed separately.
// Do not copy or move an instance: a copy would free the same VTerm twice, and libvterm keeps the
// address of `scrollback`.
struct VTermScreenRun {
    VTerm* vt;
    VTermScreen* screen;
    ScreenScrollback scrollback;

    explicit VTermScreenRun(Size size) {
        vt = vterm_new(size.rows, size.columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        // The ring gets its width and cells before the callbacks are registered, so push_line
        // cannot meet an empty one.
        scrollback.columns = size.columns;
        scrollback.cells.resize(kScrollback * static_cast<std::size_t>(size.columns));
        vterm_screen_set_callbacks(screen, &kScreenCallbacks, &scrollback);
        vterm_screen_enable_reflow(screen, true);
        vterm_screen_enable_altscreen(screen, 1);
        // The widest merging libvterm offers, which keeps damage reporting from weighing on its
        // time.
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
        // libvterm wants the screen reset before its first use; 1 asks for a hard reset, which
        // also clears it.
        vterm_screen_reset(screen, 1);
    }
    ~VTermScreenRun() { vterm_free(vt); }
    void feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

    // Gives a row as UTF-8 with one code point a cell, leaving out combining marks. Trailing
    // blanks are dropped, so that erased cells and written spaces compare as equal. our_row_text
    // follows the same rules, and a change to one must be made to both.
    std::string row_text(int row, int columns) const {
        std::string out;
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, c}, &cell);
            // libvterm marks the second half of a double-width character this way; it has no text
            // of its own.
            if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
            terminal::append_utf8(out, cell.chars[0] ? cell.chars[0] : U' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
};

// Counterpart of VTermScreenRun::row_text for our grid: the spacer behind a wide character is
// skipped and an empty cell reads as a space.
std::string our_row_text(const Terminal& t, int row) {
    std::string out;
    for (const Cell& cell : t.line(row).cells) {
        if (cell.has(CellFlags::wide_spacer)) continue;
        terminal::append_utf8(out, cell.ch ? cell.ch : U' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

template <class Feed>
double feed_seconds(const std::string& data, Feed&& feed) {
    const auto start = Clock::now();
    // Cuts at fixed offsets, so an escape sequence may be split between two reads, as happens with
    // a real shell. substr shortens the last piece: 16,000,000 bytes make 244 full reads and a
    // shorter one.
    for (std::size_t i = 0; i < data.size(); i += kRead) feed(std::string_view(data).substr(i, kRead));
    return seconds_since(start);
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; with an even count it
// takes the upper of the middle two, 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- one frame of a full coloured grid, read as the view paints it ----

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Turns a cell colour into RGBA. Only the default colour depends on `background`: black behind the
// text, light grey for the text.
Rgba resolve(Color c, const terminal::ColorTable& table, bool background) {
    switch (c.kind()) {
        case ColorKind::Default: return background ? Rgba{0, 0, 0, 255} : Rgba{220, 220, 220, 255};
        case ColorKind::Rgb: return {c.red(), c.green(), c.blue(), 255};
        case ColorKind::Indexed:
            // An entry set in the terminal's table wins over the computed colours below.
            if (auto set = table.indexed[c.index()]) return {set->r, set->g, set->b, 255};
            if (c.index() >= 232) {
                // The grey ramp: index 232 gives 8 and index 255 gives 238.
                auto v = static_cast<std::uint8_t>(8 + 10 * (c.index() - 232));
                return {v, v, v, 255};
            }
            // The products are cut to eight bits: index 100 gives 188, 44, 244.
            return {static_cast<std::uint8_t>(c.index() * 7), static_cast<std::uint8_t>(c.index() * 3),
                    static_cast<std::uint8_t>(c.index() * 5), 255};
    }
    // Reached only by a kind that the switch does not name.
    return {};
}

// `first` and `last` are both inside the rectangle, so a single cell has them equal.
struct Rect {
    int row, first, last;
    Rgba colour;
};
// `column` is where the run starts; where it ends follows from the length of `text`.
struct TextRun {
    int row, column;
    Rgba colour;
    bool bold;
    std::string text;
};

// The view's work for one frame, without drawing: colours resolved,
// backgrounds merged per line, glyphs joined into runs.
std::size_t read_frame(const Terminal& t, std::vector<Rect>& rects, std::vector<TextRun>& runs) {
    // Clearing keeps the vectors' capacity, so later frames reuse what the first one allocated.
    rects.clear();
    runs.clear();
    const auto& table = t.colors();
    for (int row = 0; row < static_cast<int>(t.rows()); ++row) {
        const auto line = t.visible_line(row);
        const auto cells = line.cells();
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const Cell& cell = cells[static_cast<std::size_t>(c)];
            if (cell.has(CellFlags::wide_spacer)) continue;
            Rgba fg = resolve(cell.fg, table, false), bg = resolve(cell.bg, table, true);
            // Must come before the comparisons below, which work on the colours as painted.
            if (cell.has(CellFlags::inverse)) std::swap(fg, bg);
            // A default background is not painted cell by cell. An inverse cell is, because its
            // background is then the text colour.
            if (!cell.bg.is_default() || cell.has(CellFlags::inverse)) {
                // Extends the last rectangle if it ends in the column before: equal cells at 3, 4
                // and 5 become one from 3 to 5. The spacer of a wide character is skipped above
                // and leaves a gap, so the cell after it starts a new rectangle.
                if (!rects.empty() && rects.back().row == row && rects.back().last == c - 1 &&
                    rects.back().colour == bg)
                    rects.back().last = c;
                else
                    rects.push_back({row, c, c, bg});
            }
            // No glyph is visible for an empty cell, a space or text in its background's colour.
            // This comes after the rectangles, so a coloured space still gets its background.
            if (cell.ch == 0 || cell.ch == U' ' || fg == bg) continue;
            const bool bold = cell.has(CellFlags::bold);
            // Only printable ASCII is appended, where one byte is one column: "ab" starting at 3
            // accepts a glyph at 5. After a space at 5 the next glyph sits at 6, so it opens a new
            // run.
            if (cell.ch >= 0x21 && cell.ch <= 0x7E && !runs.empty() && runs.back().row == row &&
                runs.back().colour == fg && runs.back().bold == bold &&
                runs.back().column + static_cast<int>(runs.back().text.size()) == c) {
                runs.back().text += static_cast<char>(cell.ch);
            } else {
                runs.push_back({row, c, fg, bold, {}});
                terminal::append_utf8(runs.back().text, cell.ch);
            }
        }
    }
    return rects.size() + runs.size();
}

// glibc's figure for the bytes its arenas have handed out; it covers the whole process, so take
// the difference of two readings.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

// ---- the parser alone: the ceiling for any emulator built on libvterm ----

int count_text(const char* bytes, std::size_t len, void*) {
    // Returns how many bytes were taken as text, up to the first control byte or DEL: 3 for
    // "abc\r\n". Bytes from 0x80 up count as text, so UTF-8 passes without being decoded.
    std::size_t n = 0;
    while (n < len && static_cast<unsigned char>(bytes[n]) >= 0x20 && bytes[n] != 0x7F) ++n;
    return static_cast<int>(n);
}
// Returning 1 here and in the next two tells the parser that the event was handled.
int ignore_control(unsigned char, void*) { return 1; }
int ignore_escape(const char*, std::size_t, void*) { return 1; }
int ignore_csi(const char*, const long[], int, const char*, char, void*) { return 1; }
const VTermParserCallbacks kParserOnly{.text = &count_text,
                                       .control = &ignore_control,
                                       .escape = &ignore_escape,
                                       .csi = &ignore_csi,
                                       .osc = nullptr,
                                       .dcs = nullptr,
                                       .apc = nullptr,
                                       .pm = nullptr,
                                       .sos = nullptr,
                                       .resize = nullptr};

int run(std::size_t bytes, int runs, bool smoke) {
    // A difference does not stop the benchmark; it is remembered and decides the exit status at
    // the end.
    bool screens_agree = true;
    double load[3] = {};
    // Printed so that a reader can judge how busy the machine was; left out if the system does not
    // give all three values.
    if (getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%-9s %-11s %9s %12s %17s %8s %14s\n", "size", "workload", "MB", "ours MB/s", "VTermScreen MB/s",
                "ratio", "parser MB/s");
    for (const Size size : kSizes) {
        for (const Workload& w : kWorkloads) {
            // Seeded afresh with a fixed number for each workload, so the data does not depend on
            // what ran before it and is the same on every run.
            std::mt19937 rng(20261217);
            const std::string data = w.make(bytes, size.columns, rng);
            std::vector<double> ours, theirs, parser;
            for (int r = 0; r < runs; ++r) {
                // Each repeat starts with new emulators, built outside the timed part, so no
                // history carries over.
                Terminal t(static_cast<std::size_t>(size.columns), static_cast<std::size_t>(size.rows), kScrollback);
                ours.push_back(feed_seconds(data, [&](std::string_view b) { t.feed(b); }));
                VTermScreenRun screen(size);
                theirs.push_back(feed_seconds(data, [&](std::string_view b) { screen.feed(b); }));
                VTerm* vt = vterm_new(size.rows, size.columns);
                vterm_set_utf8(vt, 1);
                // Replaces the callbacks of a bare VTerm that has no screen, so neither state nor
                // cells are updated and only parsing is timed.
                vterm_parser_set_callbacks(vt, &kParserOnly, nullptr);
                parser.push_back(
                    feed_seconds(data, [&](std::string_view b) { vterm_input_write(vt, b.data(), b.size()); }));
                vterm_free(vt);
                // One comparison is enough, since the repeats feed the same bytes. It runs after
                // the timing and stops at the first row that differs.
                if (r == 0) {
                    for (int row = 0; row < size.rows; ++row) {
                        if (our_row_text(t, row) == screen.row_text(row, size.columns)) continue;
                        std::printf("screens differ at %dx%d %s, row %d:\n  ours:        %s\n  VTermScreen: %s\n",
                                    size.columns, size.rows, w.name, row, our_row_text(t, row).c_str(),
                                    screen.row_text(row, size.columns).c_str());
                        screens_agree = false;
                        break;
                    }
                }
            }
            // Uses the real size, because the generators finish their last line and go a little
            // over `bytes`.
            const double mb = static_cast<double>(data.size()) / 1e6;
            // 16 MB in 0.04 s against 0.10 s is 400 and 160 MB/s, printed as 2.50x.
            const double our_rate = mb / median(ours), their_rate = mb / median(theirs);
            std::printf("%4dx%-4d %-11s %9.1f %12.1f %17.1f %7.2fx %14.0f\n", size.rows, size.columns, w.name, mb,
                        our_rate, their_rate, our_rate / their_rate, mb / median(parser));
        }
    }

    // One full 200x60 frame of coloured text, read as the view paints it.
    {
        Terminal t(200, 60, kScrollback);
        std::mt19937 rng(7);
        // 144,000 bytes, twelve for each cell, because much of the data is escape sequences that
        // fill no cell.
        t.feed(random_sgr(200 * 60 * 12, 200, rng));
        std::vector<Rect> rects;
        // Hides the parameter `runs` inside this block: here it means pieces of text, not repeats.
        std::vector<TextRun> runs;
        std::vector<double> frame;
        std::size_t pieces = 0;
        for (int i = 0; i < (smoke ? 3 : 300); ++i) {
            const auto start = Clock::now();
            pieces = read_frame(t, rects, runs);
            frame.push_back(seconds_since(start));
        }
        std::printf("\nframe of a full 200x60 coloured grid: %.3f ms to read (%zu rectangles and runs)\n",
                    median(frame) * 1e3, pieces);
    }

    // A session with 10,000 lines of 200-column scrollback.
    {
        // Read before the terminal is built, so that its grid and history count towards the
        // growth.
        const std::size_t before = heap_in_use();
        Terminal t(200, 60, kScrollback);
        std::mt19937 rng(11);
        std::string line;
        // 10,000 lines for the history plus the 60 that stay on the screen.
        for (int i = 0; i < 10'060; ++i) {
            line.clear();
            // 25 coloured words of 8 characters fill exactly 200 columns. No line break is sent:
            // the next line's first character wraps to a new row.
            for (int c = 0; c < 200; c += 8) line += "\x1b[3" + std::to_string(rng() % 8) + "m" + word(rng, 8);
            t.feed(line);
        }
        std::printf("10,000 lines of 200-column scrollback: history %zu lines, grids %.1f MB, heap +%.1f MB\n",
                    t.history_size(), static_cast<double>(t.memory_bytes()) / 1e6,
                    static_cast<double>(heap_in_use() - before) / 1e6);
    }
    if (!screens_agree) std::printf("\nFAILED: our grid and VTermScreen drew different screens\n");
    // A non-zero status lets a script notice that the screens differed.
    return screens_agree ? 0 : 1;
}

}  // namespace
}  // namespace skelvane::bench

int main(int argc, char** argv) {
    std::size_t bytes = 16'000'000;
    int runs = 5;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Options apply in the order given, so one that follows --smoke can still change its size
        // or number of runs, while one before it is overwritten.
        if (arg == "--smoke") {
            smoke = true;
            bytes = 200'000;
            runs = 1;
        } else if (arg == "--megabytes" && i + 1 < argc) {
            // Fractions are accepted: 0.5 gives 500,000 bytes.
            bytes = static_cast<std::size_t>(std::atof(argv[++i]) * 1e6);
        } else if (arg == "--runs" && i + 1 < argc) {
            // At least one run, because the medians need a value.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            // An option that lacks its value also ends up here.
            std::fprintf(stderr, "usage: terminal_bench [--megabytes N] [--runs R] | --smoke\n");
            return 2;
        }
    }
    return skelvane::bench::run(bytes, runs, smoke);
}
