#pragma once
// The themed buttons of every screen.
#include <optional>
#include <string_view>

#include "ui/style/palette.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

// A text button's settings; unset colours follow the theme's interaction states.
struct ButtonStyle {
    FontSelection font = button_font();
    std::optional<Rgba> text_color;
    std::optional<Rgba> fill;
    std::optional<float> border_width;
    float corner_radius = 8.0f;
    float min_height = 32.0f;
};

// A text button with 12 × 6 points between its frame and its label. The
// label doubles as the id, with the toolkit's "##" convention.
Response padded_button(std::string_view label, const ButtonStyle& style);

// The width a text button of this style takes, in pixels.
float button_width(std::string_view label, const ButtonStyle& style = {});

Response primary_button(std::string_view label);
// The width a primary button takes (its label is semibold).
float primary_button_width(std::string_view label);
Response secondary_button(std::string_view label);
Response danger_button(std::string_view label);

// A 30 × 30 square with a glyph; the tooltip names what it does.
Response icon_button(std::string_view glyph, std::string_view tooltip);

// The square glyph-button body shared by icon buttons and the secret field's
// eye: takes the square, attaches the tooltip and paints the hover
// background. `ink` is the colour to draw the glyph in.
struct GlyphButton {
    Response response;
    float hover = 0.0f;
    Rgba ink;
};
GlyphButton glyph_button(ImGuiID id, std::string_view tooltip, const UiPalette& p);

}  // namespace skelvane::ui
