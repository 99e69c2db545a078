#pragma once
// A session's editor lists for tests, with the loads and saves it asked
// the server for, and interface texts in English.
#include <string>
#include <vector>

#include "i18n/i18n.hpp"
#include "ui/editor/editor_docs.hpp"

namespace skelvane::ui::testing {

// Interface texts in English for the test's lifetime.
struct EnglishTexts {
    EnglishTexts() { i18n::set_current_language(i18n::Language::English); }
    ~EnglishTexts() { i18n::set_current_language(i18n::Language::Russian); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;
};

struct EditorRig {
    EnglishTexts english;
    std::vector<EditorDoc> docs;
    std::vector<ExternalEdit> edits;
    std::uint64_t next_id = 0;
    std::vector<std::string> loads;
    std::vector<SaveRequest> saves;
    EditorRemote remote{[this](const std::string& path) { loads.push_back(path); },
                        [this](SaveRequest request) { saves.push_back(std::move(request)); }};

    EditorLists lists() { return {docs, edits, next_id}; }
    EditEventResult apply(const session::SessionEvent& event) { return apply_editor_event(lists(), event); }
    EditorDoc& open(const std::string& path, const std::string& text, sftp::FileStamp stamp = {100, 5}) {
        apply(session::events::EditorOpened{path, std::pair{text, stamp}});
        return docs.back();
    }
};

}  // namespace skelvane::ui::testing
