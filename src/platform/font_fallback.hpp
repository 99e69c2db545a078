#pragma once
// Installed font faces, found by the characters they have: what draws a
// character that the program's own fonts lack.
#include <optional>
#include <string>

namespace skelvane::platform {

struct FontFile {
    std::string path;
    int face_index = 0;  // face inside a collection
    bool operator==(const FontFile&) const = default;
};

// The installed face that suits a monospaced text best among those that have
// `character`; with `colour`, a colour face (emoji) is preferred when one has
// it. Nothing when no installed face has it. Call from one thread only.
std::optional<FontFile> installed_face_with(char32_t character, bool colour);

}  // namespace skelvane::platform
