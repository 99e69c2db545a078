#include "ui/terminal_glyphs/box_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace skelvane::ui {
namespace {

// U+2500 to U+257F: the weight of the arms left, right, up and down
// (0 none, 1 light, 2 heavy, 3 double), then the dashes (0: a solid line).
// "-" marks the arcs and diagonals, drawn apart.
constexpr std::string_view kLines[128] = {
    "11000", "22000", "00110", "00220", "11003", "22003", "00113", "00223",  // 2500
    "11004", "22004", "00114", "00224", "01010", "02010", "01020", "02020",  // 2508
    "10010", "20010", "10020", "20020", "01100", "02100", "01200", "02200",  // 2510
    "10100", "20100", "10200", "20200", "01110", "02110", "01210", "01120",  // 2518
    "01220", "02210", "02120", "02220", "10110", "20110", "10210", "10120",  // 2520
    "10220", "20210", "20120", "20220", "11010", "21010", "12010", "22010",  // 2528
    "11020", "21020", "12020", "22020", "11100", "21100", "12100", "22100",  // 2530
    "11200", "21200", "12200", "22200", "11110", "21110", "12110", "22110",  // 2538
    "11210", "11120", "11220", "21210", "12210", "21120", "12120", "22210",  // 2540
    "22120", "21220", "12220", "22220", "11002", "22002", "00112", "00222",  // 2548
    "33000", "00330", "03010", "01030", "03030", "30010", "10030", "30030",  // 2550
    "03100", "01300", "03300", "30100", "10300", "30300", "03110", "01330",  // 2558
    "03330", "30110", "10330", "30330", "33010", "11030", "33030", "33100",  // 2560
    "11300", "33300", "33110", "11330", "33330", "-", "-", "-",              // 2568
    "-", "-", "-", "-", "10000", "00100", "01000", "00010",                  // 2570
    "20000", "00200", "02000", "00020", "12000", "00120", "21000", "00210",  // 2578
};

enum Arm { Left, Right, Up, Down };

struct Cell {
    float x0, y0, x1, y1;  // pixels
    float cx, cy;          // centre
    float light, heavy, gap;

    float thickness(int weight) const { return weight == 2 ? heavy : light; }
};

struct Sink {
    ImDrawList& painter;
    ImU32 colour;
    float ppp;
    void rect(float x0, float y0, float x1, float y1) const {
        if (x1 <= x0 || y1 <= y0) return;
        painter.AddRectFilled(ImVec2(x0 / ppp, y0 / ppp), ImVec2(x1 / ppp, y1 / ppp), colour);
    }
};

// One arm of a line glyph: its one line (light, heavy) or two (double),
// from where the perpendicular arms meet it out to the cell's edge.
void draw_arm(const Sink& out, const Cell& c, Arm arm, const int weights[4], int dashes) {
    const int weight = weights[arm];
    if (weight == 0) return;
    const bool horizontal = arm == Left || arm == Right;
    const float sign = (arm == Right || arm == Down) ? 1.0f : -1.0f;
    const float centre = horizontal ? c.cx : c.cy;          // along the arm
    const float across_centre = horizontal ? c.cy : c.cx;  // across it
    const float edge = horizontal ? (sign > 0 ? c.x1 : c.x0) : (sign > 0 ? c.y1 : c.y0);
    const int negative = horizontal ? weights[Up] : weights[Left];  // the perpendicular arms
    const int positive = horizontal ? weights[Down] : weights[Right];
    const int perpendicular = std::max(negative, positive);
    const float perpendicular_thickness = c.thickness(perpendicular);

    auto one_line = [&](float offset, float thickness, int side) {
        // How far from the centre the line starts (negative: past it).
        float start = 0;
        if (weight == 3 && side == 3)
            start = c.gap - c.light / 2;  // inside the double line beside it
        else if (weight == 3 && perpendicular == 3)
            start = -(c.gap + c.light / 2);  // round the outside of it
        else if (weight != 3 && perpendicular == 3)
            start = c.gap - c.light / 2;
        else if (perpendicular > 0)
            start = -perpendicular_thickness / 2;
        const float from = std::round(centre + sign * start);
        const float a0 = sign > 0 ? from : edge, a1 = sign > 0 ? edge : from;
        const float q0 = std::round(across_centre + offset - thickness / 2), q1 = q0 + thickness;
        auto piece = [&](float p0, float p1) {
            if (horizontal)
                out.rect(p0, q0, p1, q1);
            else
                out.rect(q0, p0, q1, p1);
        };
        if (dashes == 0) {
            piece(a0, a1);
            return;
        }
        // Dashed lines are whole-cell lines, drawn once for both arms.
        const float c0 = horizontal ? c.x0 : c.y0, c1 = horizontal ? c.x1 : c.y1;
        const float step = (c1 - c0) / static_cast<float>(dashes);
        const float space = std::max(1.0f, std::round(step * 0.35f));
        for (int i = 0; i < dashes; ++i) {
            const float d0 = std::round(c0 + step * static_cast<float>(i) + space / 2);
            piece(d0, std::max(d0 + 1, std::round(c0 + step * static_cast<float>(i + 1) - space / 2)));
        }
    };
    if (dashes > 0 && sign > 0) return;  // drawn with the left or upper arm
    if (weight == 3) {
        one_line(-c.gap, c.light, negative);
        one_line(c.gap, c.light, positive);
    } else {
        one_line(0, c.thickness(weight), perpendicular);
    }
}

// The line's centre across it, as the snapped rectangles put it.
float line_centre(float centre, float thickness) { return std::round(centre - thickness / 2) + thickness / 2; }

void draw_arc(const Sink& out, const Cell& c, char32_t ch) {
    const float x = line_centre(c.cx, c.light), y = line_centre(c.cy, c.light);
    const float r = std::floor(std::min(c.x1 - c.x0, c.y1 - c.y0) / 2);
    const bool right = ch == 0x256D || ch == 0x2570, down = ch == 0x256D || ch == 0x256E;
    const float half = c.light / 2;
    // The straight parts from the arc's ends to the edges.
    if (right)
        out.rect(x + r, y - half, c.x1, y + half);
    else
        out.rect(c.x0, y - half, x - r, y + half);
    if (down)
        out.rect(x - half, y + r, x + half, c.y1);
    else
        out.rect(x - half, c.y0, x + half, y - r);
    const ImVec2 centre((x + (right ? r : -r)) / out.ppp, (y + (down ? r : -r)) / out.ppp);
    constexpr float pi = std::numbers::pi_v<float>;
    const float from = right ? (down ? pi : pi / 2) : (down ? 1.5f * pi : 0.0f);
    out.painter.PathArcTo(centre, r / out.ppp, from, from + pi / 2, 12);
    out.painter.PathStroke(out.colour, 0, c.light / out.ppp);
}

void draw_diagonals(const Sink& out, const Cell& c, char32_t ch) {
    const float w = c.light / out.ppp;
    if (ch == 0x2571 || ch == 0x2573)
        out.painter.AddLine(ImVec2(c.x1 / out.ppp, c.y0 / out.ppp), ImVec2(c.x0 / out.ppp, c.y1 / out.ppp),
                            out.colour, w);
    if (ch == 0x2572 || ch == 0x2573)
        out.painter.AddLine(ImVec2(c.x0 / out.ppp, c.y0 / out.ppp), ImVec2(c.x1 / out.ppp, c.y1 / out.ppp),
                            out.colour, w);
}

void draw_block(const Sink& out, const Cell& c, char32_t ch, ImDrawList& painter, ImU32 colour) {
    const float w = c.x1 - c.x0, h = c.y1 - c.y0;
    const float mx = std::round(c.x0 + w / 2), my = std::round(c.y0 + h / 2);
    auto eighth_x = [&](int k) { return std::round(c.x0 + w * static_cast<float>(k) / 8); };
    auto eighth_y = [&](int k) { return std::round(c.y0 + h * static_cast<float>(k) / 8); };
    if (ch == 0x2580) return out.rect(c.x0, c.y0, c.x1, my);
    if (ch >= 0x2581 && ch <= 0x2588) return out.rect(c.x0, ch == 0x2588 ? c.y0 : eighth_y(8 - int(ch - 0x2580)), c.x1, c.y1);
    if (ch >= 0x2589 && ch <= 0x258F) return out.rect(c.x0, c.y0, eighth_x(int(0x2590 - ch)), c.y1);
    if (ch == 0x2590) return out.rect(mx, c.y0, c.x1, c.y1);
    if (ch >= 0x2591 && ch <= 0x2593) {
        // Shades: the colour at a quarter, half and three quarters.
        ImColor shade(colour);
        shade.Value.w *= static_cast<float>(ch - 0x2590) / 4.0f;
        Sink shaded{painter, static_cast<ImU32>(shade), out.ppp};
        return shaded.rect(c.x0, c.y0, c.x1, c.y1);
    }
    if (ch == 0x2594) return out.rect(c.x0, c.y0, c.x1, eighth_y(1));
    if (ch == 0x2595) return out.rect(eighth_x(7), c.y0, c.x1, c.y1);
    // Quadrants: upper left, upper right, lower left, lower right.
    static constexpr unsigned char kQuadrants[10] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                                     0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
    const unsigned char q = kQuadrants[ch - 0x2596];
    if (q & 0b1000) out.rect(c.x0, c.y0, mx, my);
    if (q & 0b0100) out.rect(mx, c.y0, c.x1, my);
    if (q & 0b0010) out.rect(c.x0, my, mx, c.y1);
    if (q & 0b0001) out.rect(mx, my, c.x1, c.y1);
}

}  // namespace

bool is_drawn_as_geometry(char32_t character) { return character >= 0x2500 && character <= 0x259F; }

void draw_geometry_glyph(ImDrawList& painter, char32_t ch, ImVec2 min, ImVec2 size, ImU32 colour,
                         float pixels_per_point) {
    const float ppp = pixels_per_point > 0 ? pixels_per_point : 1.0f;
    Cell c;
    c.x0 = min.x * ppp;
    c.y0 = min.y * ppp;
    c.x1 = (min.x + size.x) * ppp;
    c.y1 = (min.y + size.y) * ppp;
    c.cx = (c.x0 + c.x1) / 2;
    c.cy = (c.y0 + c.y1) / 2;
    c.light = std::max(1.0f, std::round(std::min(c.x1 - c.x0, c.y1 - c.y0) / 9));
    c.heavy = std::max(c.light + 1, std::round(c.light * 2));
    c.gap = c.light;  // double lines: one line's width apart
    const Sink out{painter, colour, ppp};
    if (ch >= 0x2580) return draw_block(out, c, ch, painter, colour);
    const std::string_view spec = kLines[ch - 0x2500];
    if (spec == "-") return (ch <= 0x2570) ? draw_arc(out, c, ch) : draw_diagonals(out, c, ch);
    int weights[4];
    for (int i = 0; i < 4; ++i) weights[i] = spec[static_cast<std::size_t>(i)] - '0';
    const int dashes = spec[4] - '0';
    for (Arm arm : {Left, Right, Up, Down}) draw_arm(out, c, arm, weights, dashes);
}

}  // namespace skelvane::ui
