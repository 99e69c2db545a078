// The code editor's keyboard: keys through the toolkit's key map (with
// repeat), typed characters from its input queue.
#include <algorithm>
#include <string>

#include "core/text.hpp"
#include "ui/editor/code_editor_view.hpp"
#include "ui/widgets/typed_text.hpp"

namespace skelvane::ui {
namespace {

using editor::Motion;

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key)); }

// Up and Down by `lines`, keeping the column the moves started from; past
// the first or last line the caret goes to the document's start or end.
void move_vertically(CodeEditor& editor, const EditorView& view, long lines, bool extend) {
    editor::TextBuffer& buffer = editor.buffer;
    CodeEditor::Cache& cache = *editor.cache;
    const std::size_t caret = buffer.selection().caret;
    // A negative preferred_x means that no run of vertical moves is under way, so the caret's
    // present x becomes the column to keep. Later moves reuse it: from x 300 through a short line
    // to a long one, the caret lands near 300 again, although it stood further left in between.
    if (cache.preferred_x < 0.0) cache.preferred_x = view.x_of(caret, editor);
    const long target = static_cast<long>(buffer.line_of(caret)) + lines;
    // preferred_x is already set by now, so Up on the first line followed by Down comes back to
    // the old column rather than to column 0.
    if (target < 0) return buffer.move_caret_to(0, extend);
    if (target >= static_cast<long>(buffer.line_count())) return buffer.move_caret_to(buffer.size(), extend);
    const auto line = static_cast<std::size_t>(target);
    const std::size_t column = cache.geometry.byte_at(line, buffer.line(line), cache.preferred_x, view.metrics);
    buffer.move_caret_to(buffer.line_start(line) + column, extend);
}

void copy(const editor::TextBuffer& buffer) {
    // With nothing selected the clipboard keeps what it had.
    if (buffer.selection().empty()) return;
    // The copy supplies the terminating zero that a C string needs and a view does not promise.
    ImGui::SetClipboardText(std::string(buffer.selected_text()).c_str());
}

// Characters typed in this frame, taken from the queue. With Ctrl held
// (and not AltGr's Ctrl+Alt) they belong to shortcuts.
std::string typed_text() {
    const ImGuiIO& io = ImGui::GetIO();
    // Taken before the Ctrl test, so characters that come with a shortcut leave the queue too
    // instead of waiting there as text.
    std::string text = take_typed_text();
    if (io.KeyCtrl && !io.KeyAlt) return {};
    return text;
}

}  // namespace

// The keys are tested one after another and several may act in one frame, each on the caret and
// text the one before left behind. The result comes from comparing the revision and the selection
// with those at the start, so a key that had no effect, such as Left at the document's start, does
// not count as a change.
bool handle_keys(CodeEditor& editor, const EditorView& view) {
    editor::TextBuffer& buffer = editor.buffer;
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    const bool shift = io.KeyShift;
    const std::uint64_t revision = buffer.revision();
    const editor::Selection selection = buffer.selection();
    bool vertical = false;

    if (pressed(ImGuiKey_LeftArrow)) buffer.move(ctrl ? Motion::WordLeft : Motion::CharLeft, shift);
    if (pressed(ImGuiKey_RightArrow)) buffer.move(ctrl ? Motion::WordRight : Motion::CharRight, shift);
    if (pressed(ImGuiKey_UpArrow)) move_vertically(editor, view, -1, shift), vertical = true;
    if (pressed(ImGuiKey_DownArrow)) move_vertically(editor, view, 1, shift), vertical = true;
    if (pressed(ImGuiKey_PageUp)) move_vertically(editor, view, -view.page_lines(), shift), vertical = true;
    if (pressed(ImGuiKey_PageDown)) move_vertically(editor, view, view.page_lines(), shift), vertical = true;
    if (pressed(ImGuiKey_Home)) buffer.move(ctrl ? Motion::DocumentStart : Motion::LineStart, shift);
    if (pressed(ImGuiKey_End)) buffer.move(ctrl ? Motion::DocumentEnd : Motion::LineEnd, shift);

    if (pressed(ImGuiKey_Backspace)) buffer.erase(ctrl ? Motion::WordLeft : Motion::CharLeft);
    if (pressed(ImGuiKey_Delete)) {
        if (shift && !ctrl) {
            // The copy must come first: cutting removes the selected text it reads.
            copy(buffer);
            buffer.cut();
        } else {
            buffer.erase(ctrl ? Motion::WordRight : Motion::CharRight);
        }
    }
    if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) buffer.new_line();
    if (pressed(ImGuiKey_Tab) && !ctrl && !io.KeyAlt && !shift) buffer.type("\t");

    if (ctrl && pressed(ImGuiKey_A)) buffer.select_all();
    if ((ctrl && pressed(ImGuiKey_C)) || (ctrl && pressed(ImGuiKey_Insert))) copy(buffer);
    if (ctrl && pressed(ImGuiKey_X)) {
        copy(buffer);
        buffer.cut();
    }
    if ((ctrl && pressed(ImGuiKey_V)) || (shift && !ctrl && pressed(ImGuiKey_Insert))) {
        // The toolkit may return null when the clipboard holds no text.
        if (const char* clipboard = ImGui::GetClipboardText()) buffer.paste(clipboard);
    }
    // Shift is excluded here because Ctrl+Shift+Z means redo below; otherwise one press would undo
    // and redo at once.
    if (ctrl && !shift && pressed(ImGuiKey_Z)) buffer.undo();
    if ((ctrl && pressed(ImGuiKey_Y)) || (ctrl && shift && pressed(ImGuiKey_Z))) buffer.redo();

    if (std::string text = typed_text(); !text.empty()) buffer.type(text);

    const bool changed = buffer.revision() != revision || buffer.selection() != selection;
    // Any other edit or caret move ends the run of vertical moves, so the next Up or Down measures
    // its column afresh. A frame without changes keeps it.
    if (changed && !vertical) editor.cache->preferred_x = -1.0;
    return changed;
}

}  // namespace skelvane::ui
