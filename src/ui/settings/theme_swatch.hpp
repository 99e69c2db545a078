#pragma once
// The colour-theme swatches of the settings dialog: a small picture of each
// built-in theme's terminal in its own colours, the selected one framed in
// the accent colour with a check badge. A click chooses the theme by name.
#include <string>

namespace skelvane::ui::settings {

// The themes whose dark flag is `dark`, in table order, left to right and
// wrapped onto further rows when the dialog is narrower.
void theme_swatch_row(std::string& theme, bool dark);

}  // namespace skelvane::ui::settings
