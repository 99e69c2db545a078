/*
 * Keeps a text, its line-start index, its selection and its undo history in step. Edits of the
 * selection or at the caret go through replace_range, which saves the old text, calls apply,
 * places the caret and hands the step to record. undo and redo call apply directly, so they add no
 * new step. apply updates text, index, revision and line changes together; set_text does this for
 * a whole document by rebuilding the index. Moving the selection closes the open step, so later
 * typing starts a new one.
 */
#include "editor/text_buffer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text.hpp"

namespace skelvane::editor {
namespace {

// History beyond these is forgotten, oldest step first; the newest step is
// always kept.
constexpr std::size_t MAX_UNDO_STEPS = 2000;
constexpr std::size_t MAX_UNDO_BYTES = 64u << 20;

enum class CharClass { Break, Blank, Word, Mark };

// The break is tested first because "\n" is white space too. The "\r" of a "\r\n" pair is not a
// Break here, so forward scans test for the pair themselves.
CharClass class_of(char32_t c) {
    if (c == U'\n') return CharClass::Break;
    if (is_white_space(c)) return CharClass::Blank;
    if (c == U'_' || u_isalnum(static_cast<UChar32>(c)) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return CharClass::Word;
    return CharClass::Mark;
}

std::size_t step_bytes(std::string_view removed, std::string_view inserted) { return removed.size() + inserted.size(); }

bool ends_blank(std::string_view text) { return !text.empty() && (text.back() == ' ' || text.back() == '\t'); }
bool starts_blank(std::string_view text) { return !text.empty() && (text.front() == ' ' || text.front() == '\t'); }

// Every line break of `text` in the form `ending`; lone "\r" stays.
std::string with_line_ending(std::string_view text, LineEnding ending) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') {
            out += ending == LineEnding::CrLf ? "\r\n" : "\n";
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

TextBuffer::TextBuffer(std::string text) { set_text(std::move(text)); }

void TextBuffer::set_text(std::string text) {
    const std::size_t old_lines = line_starts_.size();
    text_ = std::move(text);
    rebuild_lines();
    selection_ = {};
    undo_.clear();
    redo_.clear();
    history_bytes_ = 0;
    step_open_ = false;
    ++revision_;
    changes_.push_back({0, old_lines, line_starts_.size(), 0});
}

// Scans for "\n" and starts a line after each, so an empty text has one line and "a\n" has two,
// the second empty.
void TextBuffer::rebuild_lines() {
    line_starts_.assign(1, 0);
    std::size_t crlf = 0;
    const char* data = text_.data();
    const char* end = data + text_.size();
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
        if (p > data && p[-1] == '\r') ++crlf;
        line_starts_.push_back(static_cast<std::size_t>(p - data) + 1);
    }
    const std::size_t breaks = line_starts_.size() - 1;
    // A strict majority is needed: 2 pairs in 3 breaks give 4 > 3 and CrLf, 1 in 2 gives Lf, and
    // so does a text without breaks.
    ending_ = crlf * 2 > breaks ? LineEnding::CrLf : LineEnding::Lf;
}

std::size_t TextBuffer::line_end(std::size_t line) const {
    if (line + 1 >= line_starts_.size()) return text_.size();
    std::size_t end = line_starts_[line + 1] - 1;
    if (end > line_starts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

std::string_view TextBuffer::line(std::size_t line) const {
    return std::string_view(text_).substr(line_starts_[line], line_end(line) - line_starts_[line]);
}

std::size_t TextBuffer::line_of(std::size_t offset) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    return static_cast<std::size_t>(it - line_starts_.begin()) - 1;
}

std::size_t TextBuffer::longest_line() const {
    std::size_t longest = 0;
    for (std::size_t i = 0; i < line_starts_.size(); ++i) longest = std::max(longest, line_end(i) - line_starts_[i]);
    return longest;
}

std::string_view TextBuffer::selected_text() const {
    return std::string_view(text_).substr(selection_.begin(), selection_.end() - selection_.begin());
}

std::size_t TextBuffer::clamp(std::size_t offset) const {
    // An offset past the end becomes the end; one inside a character moves back over bytes of the
    // form 10xxxxxx to its first byte.
    offset = std::min(offset, text_.size());
    while (offset > 0 && offset < text_.size() && (static_cast<unsigned char>(text_[offset]) & 0xC0) == 0x80) --offset;
    if (offset > 0 && offset < text_.size() && text_[offset] == '\n' && text_[offset - 1] == '\r') --offset;
    return offset;
}

std::size_t TextBuffer::step_right(std::size_t offset) const {
    if (offset + 1 < text_.size() && text_[offset] == '\r' && text_[offset + 1] == '\n') return offset + 2;
    return next_char_offset(text_, offset);
}

std::size_t TextBuffer::step_left(std::size_t offset) const {
    std::size_t previous = previous_char_offset(text_, offset);
    if (previous > 0 && text_[previous] == '\n' && text_[previous - 1] == '\r') --previous;
    return previous;
}

// Skips blanks, then one run of a single class: in "foo  bar" it goes from 0 to 3 and from 3 to 8.
// At a break it steps over just that; blanks before a break end the move in front of it.
std::size_t TextBuffer::word_right(std::size_t offset) const {
    if (offset >= text_.size()) return offset;
    if (class_of(code_point_at(text_, offset)) == CharClass::Break || text_.compare(offset, 2, "\r\n") == 0)
        return step_right(offset);
    // erase uses this offset unclamped, so the scan must stop before a pair, not within it.
    while (offset < text_.size() && class_of(code_point_at(text_, offset)) == CharClass::Blank &&
           text_.compare(offset, 2, "\r\n") != 0)
        offset = next_char_offset(text_, offset);
    if (offset >= text_.size()) return offset;
    const CharClass run = class_of(code_point_at(text_, offset));
    if (run == CharClass::Break || run == CharClass::Blank) return offset;
    while (offset < text_.size() && class_of(code_point_at(text_, offset)) == run)
        offset = next_char_offset(text_, offset);
    return offset;
}

// Mirror of word_right, judged by the character before the offset: in "foo  bar" it goes from 8 to
// 5, then to 0, so it lands on word starts.
std::size_t TextBuffer::word_left(std::size_t offset) const {
    if (offset == 0) return 0;
    auto before = [&](std::size_t at) { return class_of(code_point_at(text_, previous_char_offset(text_, at))); };
    if (before(offset) == CharClass::Break) return step_left(offset);
    while (offset > 0 && before(offset) == CharClass::Blank) offset = previous_char_offset(text_, offset);
    if (offset == 0 || before(offset) == CharClass::Break) return offset;
    const CharClass run = before(offset);
    while (offset > 0 && before(offset) == run) offset = previous_char_offset(text_, offset);
    return offset;
}

std::size_t TextBuffer::target_of(Motion motion) const {
    const std::size_t caret = selection_.caret;
    switch (motion) {
        case Motion::CharLeft: return step_left(caret);
        case Motion::CharRight: return step_right(caret);
        case Motion::WordLeft: return word_left(caret);
        case Motion::WordRight: return word_right(caret);
        case Motion::LineStart: {
            const std::size_t line = line_of(caret);
            const std::size_t start = line_starts_[line];
            const std::size_t end = line_end(line);
            std::size_t indent_end = start;
            while (indent_end < end && (text_[indent_end] == ' ' || text_[indent_end] == '\t')) ++indent_end;
            // With "  x" the caret goes to 2, and from 2 to 0, so repeated moves alternate.
            return caret == indent_end ? start : indent_end;
        }
        case Motion::LineEnd: return line_end(line_of(caret));
        case Motion::DocumentStart: return 0;
        case Motion::DocumentEnd: return text_.size();
    }
    return caret;
}

void TextBuffer::set_selection(Selection selection) {
    selection_ = {clamp(selection.anchor), clamp(selection.caret)};
    step_open_ = false;
}

void TextBuffer::move_caret_to(std::size_t offset, bool extend) {
    const std::size_t caret = clamp(offset);
    set_selection({extend ? selection_.anchor : caret, caret});
}

void TextBuffer::move(Motion motion, bool extend) {
    // A plain step left or right only collapses a selection to its edge on that side, without
    // moving a character further.
    if (!extend && !selection_.empty() && (motion == Motion::CharLeft || motion == Motion::CharRight)) {
        const std::size_t edge = motion == Motion::CharLeft ? selection_.begin() : selection_.end();
        set_selection({edge, edge});
        return;
    }
    move_caret_to(target_of(motion), extend);
}

void TextBuffer::select_all() { set_selection({0, text_.size()}); }

void TextBuffer::select_word(std::size_t offset) {
    offset = clamp(offset);
    std::size_t probe = offset;
    // At the end of the text, a break or a "\r", the character before is used, so an offset right
    // behind "foo" selects "foo".
    if (probe >= text_.size() || class_of(code_point_at(text_, probe)) == CharClass::Break || text_[probe] == '\r') {
        if (probe == 0) return set_selection({0, 0});
        probe = previous_char_offset(text_, probe);
    }
    const CharClass run = class_of(code_point_at(text_, probe));
    if (run == CharClass::Break) return set_selection({offset, offset});
    std::size_t begin = probe;
    while (begin > 0) {
        std::size_t previous = previous_char_offset(text_, begin);
        if (class_of(code_point_at(text_, previous)) != run) break;
        begin = previous;
    }
    std::size_t end = probe;
    while (end < text_.size() && class_of(code_point_at(text_, end)) == run && text_.compare(end, 2, "\r\n") != 0)
        end = next_char_offset(text_, end);
    set_selection({begin, end});
}

void TextBuffer::select_line(std::size_t line) {
    line = std::min(line, line_starts_.size() - 1);
    const std::size_t end = line + 1 < line_starts_.size() ? line_starts_[line + 1] : text_.size();
    set_selection({line_starts_[line], end});
}

void TextBuffer::type(std::string_view text) { replace_selection(decode_utf8_lossy(text), StepKind::Typing); }

void TextBuffer::paste(std::string_view text) {
    replace_selection(with_line_ending(decode_utf8_lossy(text), ending_), StepKind::Other);
}

void TextBuffer::new_line() {
    // The line and indentation are those at the start of the selection, and the scan stops there:
    // a break at offset 2 in "    x" copies two spaces, not four.
    const std::size_t at = selection_.begin();
    const std::size_t start = line_starts_[line_of(at)];
    std::size_t indent_end = start;
    while (indent_end < at && (text_[indent_end] == ' ' || text_[indent_end] == '\t')) ++indent_end;
    std::string text = ending_ == LineEnding::CrLf ? "\r\n" : "\n";
    text.append(text_, start, indent_end - start);
    replace_selection(text, StepKind::Other);
}

void TextBuffer::erase(Motion motion) {
    if (!selection_.empty()) return replace_selection("", StepKind::Other);
    const std::size_t caret = selection_.caret;
    const std::size_t target = target_of(motion);
    replace_range(std::min(caret, target), std::max(caret, target), "", StepKind::Erasing);
}

std::string TextBuffer::cut() {
    std::string text(selected_text());
    if (!text.empty()) replace_selection("", StepKind::Other);
    return text;
}

void TextBuffer::replace_selection(std::string_view text, StepKind kind) {
    replace_range(selection_.begin(), selection_.end(), text, kind);
}

void TextBuffer::replace_range(std::size_t begin, std::size_t end, std::string_view text, StepKind kind) {
    // An edit without effect returns before record, so it leaves the redo steps in place.
    if (begin == end && text.empty()) return;
    const Selection before = selection_;
    Edit edit{begin, text_.substr(begin, end - begin), std::string(text)};
    apply(begin, end - begin, text);
    // Text ending in "\r" placed before a "\n" forms a new pair, and clamp moves the caret in
    // front of it.
    const std::size_t caret = clamp(begin + text.size());
    // Set directly, since set_selection would close the step that record may still extend.
    selection_ = {caret, caret};
    record(Step{std::move(edit), before, selection_, kind});
}

void TextBuffer::record(Step step) {
    redo_.clear();
    const std::size_t bytes = step_bytes(step.edit.removed, step.edit.inserted);
    if (step_open_ && !undo_.empty() && undo_.back().kind == step.kind) {
        Step& last = undo_.back();
        Edit& prior = last.edit;
        const Edit& next = step.edit;
        bool joined = false;
        // Typing joins only right behind the earlier text, and a word after a blank starts a new
        // step: "foo bar" typed by character undoes as "bar", then "foo ".
        if (step.kind == StepKind::Typing && next.removed.empty() && next.at == prior.at + prior.inserted.size() &&
            !(ends_blank(prior.inserted) && !starts_blank(next.inserted))) {
            prior.inserted += next.inserted;
            joined = true;
        } else if (step.kind == StepKind::Erasing && prior.inserted.empty() && next.inserted.empty()) {
            // Removing "c" at 2 and then "b" at 1 meets at 1 + 1 = 2, so the step becomes "bc" at
            // 1.
            if (next.at + next.removed.size() == prior.at) {  // Backspace again
                prior.removed.insert(0, next.removed);
                prior.at = next.at;
                joined = true;
            } else if (next.at == prior.at) {  // Delete again
                prior.removed += next.removed;
                joined = true;
            }
        }
        if (joined) {
            // `before` stays that of the first edit, so undo returns the caret to where the run
            // began.
            last.after = step.after;
            history_bytes_ += bytes;
            return;
        }
    }
    step_open_ = step.kind != StepKind::Other;
    undo_.push_back(std::move(step));
    history_bytes_ += bytes;
    while (undo_.size() > 1 && (undo_.size() > MAX_UNDO_STEPS || history_bytes_ > MAX_UNDO_BYTES)) {
        history_bytes_ -= step_bytes(undo_.front().edit.removed, undo_.front().edit.inserted);
        undo_.pop_front();
    }
}

// The step moves to redo_ with its bytes taken off the count, and apply is given the inserted
// length with the removed text to reverse it. record is not used, as it would clear redo_.
bool TextBuffer::undo() {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    history_bytes_ -= step_bytes(step.edit.removed, step.edit.inserted);
    apply(step.edit.at, step.edit.inserted.size(), step.edit.removed);
    selection_ = step.before;
    step_open_ = false;
    redo_.push_back(std::move(step));
    return true;
}

bool TextBuffer::redo() {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    history_bytes_ += step_bytes(step.edit.removed, step.edit.inserted);
    apply(step.edit.at, step.edit.removed.size(), step.edit.inserted);
    selection_ = step.after;
    step_open_ = false;
    undo_.push_back(std::move(step));
    return true;
}

void TextBuffer::apply(std::size_t at, std::size_t removed, std::string_view inserted) {
    const std::size_t first = line_of(at);
    const std::size_t last = line_of(at + removed);
    text_.replace(at, removed, inserted);

    std::vector<std::size_t> fresh;
    for (std::size_t i = inserted.find('\n'); i != std::string_view::npos; i = inserted.find('\n', i + 1))
        fresh.push_back(at + i + 1);
    // Starts inside the removed text go, including one just behind it, whose break was removed:
    // dropping the "\n" of "a\nb" at 1 erases start 2 and leaves one line.
    const auto begin = line_starts_.begin() + static_cast<std::ptrdiff_t>(first + 1);
    line_starts_.erase(begin, begin + static_cast<std::ptrdiff_t>(last - first));
    line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(first + 1), fresh.begin(), fresh.end());
    // Later starts shift by the difference in length. They lie beyond the removed text, so adding
    // first and then subtracting can't wrap: putting "x\n" at 1 in "ab\nc" turns starts 0, 3 into
    // 0, 3, 5.
    for (std::size_t k = first + 1 + fresh.size(); k < line_starts_.size(); ++k)
        line_starts_[k] = line_starts_[k] + inserted.size() - removed;

    ++revision_;
    changes_.push_back({first, last - first + 1, fresh.size() + 1, at - line_starts_[first]});
}

std::vector<LineChange> TextBuffer::take_line_changes() { return std::exchange(changes_, {}); }

}  // namespace skelvane::editor
