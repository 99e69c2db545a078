#pragma once
// The font files built into the program.
#include <string_view>

namespace skelvane::ui {

enum class BuiltinFont { Inter, InterSemibold, Mono, MonoBold, Cjk, Symbols, MonoItalic, MonoBoldItalic };

// The bytes of one built-in font file; they live for the whole run.
std::string_view builtin_font_data(BuiltinFont font);

}  // namespace skelvane::ui
