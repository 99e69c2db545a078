#pragma once
// The code editor: a text area for source files in the monospace face, with
// syntax colouring up to syntax::HIGHLIGHT_MAX_BYTES. Only the lines in view
// are laid out, and of a long line only the part in view, so a document of
// several megabytes scrolls and edits like a short one. Lines do not wrap.
//
// While it has the keyboard: arrows (Ctrl: by words; Shift selects),
// Home/End (Ctrl: the document), Page Up/Down, Backspace/Delete (Ctrl: by
// words), Enter (keeping the indentation), Tab inserts a tab, Ctrl+A, C, X,
// V, Z, Y and Ctrl+Shift+Z, Ctrl+Insert, Shift+Insert, Shift+Delete. With
// the mouse: a click places the caret, dragging or Shift+click selects, a
// double click takes a word and a triple click a line.
#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>

#include "editor/text_buffer.hpp"
#include "ui/widgets/response.hpp"

namespace skelvane::ui {

struct CodeEditor {
    CodeEditor();
    explicit CodeEditor(std::string text, std::string language = {});
    ~CodeEditor();
    CodeEditor(CodeEditor&&) noexcept;
    CodeEditor& operator=(CodeEditor&&) noexcept;

    editor::TextBuffer buffer;
    // The highlighting key (a grammar's name or a file extension); empty
    // for plain text.
    std::string language;

    // What the widget keeps between frames: colours, line positions, scroll
    // requests.
    struct Cache;
    std::unique_ptr<Cache> cache;
};

struct CodeEditorOptions {
    // Points; the terminal's font size.
    float font_size = 14.0f;
    // Points; zero or negative parts fill the available space, as with
    // the toolkit's child windows.
    ImVec2 size{0.0f, 0.0f};
};

// `changed`: the text was edited in this frame; `focused`: the editor has
// the keyboard.
Response code_editor(std::string_view id, CodeEditor& editor, const CodeEditorOptions& options);

}  // namespace skelvane::ui
