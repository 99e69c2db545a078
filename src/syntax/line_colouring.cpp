#include "syntax/line_colouring.hpp"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>
#include <QString>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace skelvane::syntax {
namespace {

namespace ksh = KSyntaxHighlighting;

// Every grammar and the library's themes, loaded once (grammars are read
// when first used).
ksh::Repository& repository() {
    static ksh::Repository repo;
    return repo;
}

const ksh::Theme& solarized_light() {
    static const ksh::Theme theme = repository().theme(QStringLiteral("Solarized Light"));
    return theme;
}

// The Base16 Mocha palette, base00 to base0F.
constexpr std::array<style::Rgb, 16> MOCHA{
    0x3B3228, 0x534636, 0x645240, 0x7E705A, 0xB8AFAD, 0xD0C8C6, 0xE9E1DD, 0xF5EEEB,
    0xCB6077, 0xD28B71, 0xF4BC87, 0xBEB55B, 0x7BBDA4, 0x8AB3B5, 0xA89BB9, 0xBB9584,
};

// The library's text styles in its order, coloured the way Base16 schemes
// colour code: base05 text, base03 comments, base08 variables, base09
// numbers and constants, base0A types, base0B strings, base0C escapes and
// built-ins, base0D functions, base0E keywords, base0F annotations.
TextLook mocha_look(ksh::Theme::TextStyle style) {
    struct Entry {
        int base;
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };
    static constexpr std::array<Entry, 31> TABLE{{
        {0x05},                      // Normal
        {0x0E},                      // Keyword
        {0x0D},                      // Function
        {0x08},                      // Variable
        {0x0E},                      // ControlFlow
        {0x05},                      // Operator
        {0x0C},                      // BuiltIn
        {0x0D},                      // Extension
        {0x0A},                      // Preprocessor
        {0x09},                      // Attribute
        {0x0B},                      // Char
        {0x0C},                      // SpecialChar
        {0x0B},                      // String
        {0x0B},                      // VerbatimString
        {0x0C},                      // SpecialString
        {0x0E},                      // Import
        {0x0A},                      // DataType
        {0x09},                      // DecVal
        {0x09},                      // BaseN
        {0x09},                      // Float
        {0x09},                      // Constant
        {0x03, false, true},         // Comment
        {0x03, false, true},         // Documentation
        {0x0F},                      // Annotation
        {0x0E},                      // CommentVar
        {0x0D},                      // RegionMarker
        {0x0D},                      // Information
        {0x0A},                      // Warning
        {0x08, true},                // Alert
        {0x08, false, false, true},  // Error
        {0x0C},                      // Others
    }};
    const auto index = static_cast<std::size_t>(style);
    const Entry& e = TABLE[index < TABLE.size() ? index : 0];
    return {MOCHA[static_cast<std::size_t>(e.base)], e.bold, e.italic, e.underline};
}

// UTF-16 offsets of one line's text mapped to its UTF-8 bytes.
class UnitToByte {
public:
    explicit UnitToByte(std::string_view text) {
        if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
        for (std::size_t b = 0; b < text.size();) {
            const auto lead = static_cast<unsigned char>(text[b]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            map_.push_back(static_cast<std::uint32_t>(b));
            if (length == 4) map_.push_back(static_cast<std::uint32_t>(b));  // second half of a surrogate pair
            b += length;
        }
        map_.push_back(static_cast<std::uint32_t>(text.size()));
    }
    std::uint32_t operator()(int unit) const {
        if (map_.empty()) return static_cast<std::uint32_t>(unit);
        return map_[std::min(static_cast<std::size_t>(unit), map_.size() - 1)];
    }

private:
    std::vector<std::uint32_t> map_;  // empty: the text is ASCII, units are bytes
};

}  // namespace

struct LineColouring::Impl final : ksh::AbstractHighlighter {
    struct Line {
        ksh::State start;
        ksh::State end;
        std::vector<Span> spans;
        bool coloured = false;
    };

    std::vector<Line> lines;
    // Lines before this one are up to date.
    std::size_t valid = 0;
    std::size_t recoloured = 0;
    std::unordered_map<std::uint16_t, ksh::Format> formats;
    // Looks by format and theme, as asked for while drawing.
    std::unordered_map<std::uint32_t, TextLook> looks;

    // The line being coloured.
    std::vector<Span>* sink = nullptr;
    const UnitToByte* units = nullptr;

    void applyFormat(int offset, int length, const ksh::Format& format) override {
        if (length <= 0) return;
        formats.try_emplace(format.id(), format);
        sink->push_back({(*units)(offset), (*units)(offset + length), format.id()});
    }

    void colour(std::size_t index, std::string_view text, const ksh::State& start) {
        Line& line = lines[index];
        line.spans.clear();
        const UnitToByte map(text);
        sink = &line.spans;
        units = &map;
        const QString q = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        line.end = highlightLine(QStringView(q), start);
        line.start = start;
        line.coloured = true;
        sink = nullptr;
        units = nullptr;
        ++recoloured;
    }
};

LineColouring::LineColouring(std::string_view key) : impl_(std::make_unique<Impl>()) {
    const QString name = QString::fromUtf8(key.data(), static_cast<int>(key.size()));
    ksh::Definition definition = repository().definitionForName(name);
    if (!definition.isValid()) definition = repository().definitionForFileName(QStringLiteral("x.") + name);
    if (definition.isValid()) impl_->setDefinition(definition);
}

LineColouring::~LineColouring() = default;

bool LineColouring::has_grammar() const { return impl_->definition().isValid(); }

std::string LineColouring::grammar_name() const {
    return has_grammar() ? impl_->definition().name().toStdString() : std::string();
}

void LineColouring::reset(std::size_t lines) {
    impl_->lines.assign(lines, {});
    impl_->valid = 0;
}

void LineColouring::apply(const editor::LineChange& change) {
    auto& lines = impl_->lines;
    const std::size_t first = std::min(change.first, lines.size());
    const std::size_t removed = std::min(change.removed, lines.size() - first);
    // Lines replaced one for one are reset in place; only a difference in
    // count moves the lines below (each move copies two grammar states).
    const std::size_t common = std::min(removed, change.inserted);
    for (std::size_t i = first; i < first + common; ++i) lines[i] = {};
    const auto at = lines.begin() + static_cast<std::ptrdiff_t>(first + common);
    if (removed > common)
        lines.erase(at, at + static_cast<std::ptrdiff_t>(removed - common));
    else if (change.inserted > common)
        lines.insert(at, change.inserted - common, {});
    impl_->valid = std::min(impl_->valid, first);
}

void LineColouring::colour_through(std::size_t last, const LineSource& source) {
    impl_->recoloured = 0;
    auto& lines = impl_->lines;
    if (!has_grammar() || lines.empty()) return;
    last = std::min(last, lines.size() - 1);
    for (std::size_t i = impl_->valid; i <= last; ++i) {
        const ksh::State start = i == 0 ? ksh::State() : lines[i - 1].end;
        if (lines[i].coloured && lines[i].start == start) continue;
        impl_->colour(i, source(i), start);
    }
    impl_->valid = std::max(impl_->valid, last + 1);
}

std::span<const Span> LineColouring::spans(std::size_t line) const {
    if (line >= impl_->valid || line >= impl_->lines.size()) return {};
    return impl_->lines[line].spans;
}

std::size_t LineColouring::line_count() const { return impl_->lines.size(); }

std::size_t LineColouring::recoloured() const { return impl_->recoloured; }

TextLook LineColouring::look(std::uint16_t format_id, ColourTheme theme) const {
    const std::uint32_t key = (std::uint32_t{format_id} << 1) | (theme == ColourTheme::SolarizedLight ? 1u : 0u);
    if (auto cached = impl_->looks.find(key); cached != impl_->looks.end()) return cached->second;
    auto it = impl_->formats.find(format_id);
    if (it == impl_->formats.end()) return plain_look(theme);
    const ksh::Format& format = it->second;
    TextLook look = plain_look(theme);
    if (theme == ColourTheme::Base16Mocha) {
        look = mocha_look(format.textStyle());
    } else {
        const ksh::Theme& light = solarized_light();
        if (format.hasTextColor(light)) look.colour = format.textColor(light).rgb() & 0xFFFFFF;
        look.bold = format.isBold(light);
        look.italic = format.isItalic(light);
        look.underline = format.isUnderline(light);
    }
    impl_->looks.emplace(key, look);
    return look;
}

TextLook LineColouring::plain_look(ColourTheme theme) {
    if (theme == ColourTheme::Base16Mocha) return mocha_look(ksh::Theme::Normal);
    return {solarized_light().textColor(ksh::Theme::Normal) & 0xFFFFFF};
}

}  // namespace skelvane::syntax
