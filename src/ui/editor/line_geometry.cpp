#include "ui/editor/line_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"

namespace skelvane::ui {
namespace {

// Lines up to this length are walked from their start every time.
constexpr std::size_t LONG_LINE = 4096;
constexpr std::size_t CHECKPOINT_STEP = 4096;

}  // namespace

LineMetrics::LineMetrics(const ImFont* font, float size)
    : font_(font), size_(size), scale_(size / font->FontSize), space_(font->GetCharAdvance(U' ') * scale_) {}

double LineMetrics::advance(char32_t c, double x) const {
    if (c == U'\t') {
        const double stop = static_cast<double>(space_) * TAB_COLUMNS;
        return (std::floor(x / stop + 1e-6) + 1.0) * stop - x;
    }
    return static_cast<double>(font_->GetCharAdvance(static_cast<ImWchar>(c)) * scale_);
}

void LineGeometry::reset() { long_lines_.clear(); }

void LineGeometry::apply(const editor::LineChange& change) {
    if (long_lines_.empty()) return;
    std::unordered_map<std::size_t, Checkpoints> kept;
    for (auto& [line, points] : long_lines_) {
        if (line < change.first) {
            kept.emplace(line, std::move(points));
        } else if (line >= change.first + change.removed) {
            kept.emplace(line + change.inserted - change.removed, std::move(points));
        } else if (line == change.first && change.inserted > 0) {
            // What lies before the change keeps its place.
            std::erase_if(points, [&](const auto& p) { return p.first > change.column; });
            kept.emplace(line, std::move(points));
        }
    }
    long_lines_ = std::move(kept);
}

PlacedChar LineGeometry::start_before(std::size_t line, std::string_view text, std::size_t byte, double x,
                                      const LineMetrics& metrics) {
    if (text.size() <= LONG_LINE) return {};
    Checkpoints& points = long_lines_[line];
    if (points.empty()) points.emplace_back(0, 0.0);
    // Extend the checkpoints until they pass the target.
    while (points.back().first < text.size() && points.back().first < byte && points.back().second < x) {
        std::size_t at = points.back().first;
        double pen = points.back().second;
        const std::size_t stop = std::min(text.size(), at + CHECKPOINT_STEP);
        while (at < stop) {
            pen += metrics.advance(code_point_at(text, at), pen);
            at = next_char_offset(text, at);
        }
        points.emplace_back(static_cast<std::uint32_t>(at), pen);
    }
    auto after =
        std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.first > byte || p.second > x; });
    const auto& start = *(after == points.begin() ? after : after - 1);
    return {start.first, start.second};
}

double LineGeometry::x_of(std::size_t line, std::string_view text, std::size_t byte, const LineMetrics& metrics) {
    byte = std::min(byte, text.size());
    PlacedChar at = start_before(line, text, byte, INFINITY, metrics);
    while (at.byte < byte) {
        at.x += metrics.advance(code_point_at(text, at.byte), at.x);
        at.byte = next_char_offset(text, at.byte);
    }
    return at.x;
}

std::size_t LineGeometry::byte_at(std::size_t line, std::string_view text, double x, const LineMetrics& metrics) {
    PlacedChar at = start_before(line, text, text.size(), x, metrics);
    while (at.byte < text.size()) {
        const double width = metrics.advance(code_point_at(text, at.byte), at.x);
        if (x < at.x + width * 0.5) break;
        at.x += width;
        at.byte = next_char_offset(text, at.byte);
    }
    return at.byte;
}

PlacedChar LineGeometry::first_visible(std::size_t line, std::string_view text, double x, const LineMetrics& metrics) {
    PlacedChar at = start_before(line, text, text.size(), x, metrics);
    while (at.byte < text.size()) {
        const double width = metrics.advance(code_point_at(text, at.byte), at.x);
        if (at.x + width > x) break;
        at.x += width;
        at.byte = next_char_offset(text, at.byte);
    }
    return at;
}

}  // namespace skelvane::ui
